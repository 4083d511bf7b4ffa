# Two ways to hand Dialmira on, both made by `cpack` in the build folder (or
# the "package" target) from the same build:
#
#   Dialmira-<version>-Linux-<cpu>.tar.gz   the portable program: one folder
#                                           that runs wherever it is unpacked
#   dialmira_<version>_<arch>.deb           the installed program, in the
#                                           usual Debian places under /usr
#
# Each has an install layout of its own, as an install component:
# "installed" is the default (`cmake --install build --prefix /usr`), while
# "portable" is only made on request (`cmake --install build --component
# portable --prefix <folder>`) and by the tarball (cmake/CPackOptions.cmake).
# The program tells the two apart by where it lies (platform/base/AppPaths.h):
# portable, it reads its help file and keeps Sonavix.ini beside itself;
# installed, in <prefix>/bin with <prefix>/share/dialmira/, it finds its help
# file there and keeps its settings for each user.

set(_pkg ${CMAKE_CURRENT_SOURCE_DIR}/app/packaging)
set(_icon_sizes 16 32 48 64 128 256)

# --- The portable layout: everything flat beside the program ---------------
#
#   dialmira                 the program
#   Sonavix.chm              its user guide, opened by Help > Contents
#   README.md, docs/         the guide to reading, with its screenshots
#   dialmira.desktop         the desktop entry (Exec found on the PATH)
#   install-desktop-entry    writes a per-user entry naming this folder
#   icons/                   the icon, SVG and PNG sizes
set(_portable COMPONENT portable EXCLUDE_FROM_ALL)
install(TARGETS dialmira RUNTIME DESTINATION . ${_portable})
install(FILES ${CMAKE_BINARY_DIR}/Sonavix.chm ${CMAKE_CURRENT_SOURCE_DIR}/README.md ${_pkg}/dialmira.desktop
        DESTINATION . ${_portable})
install(PROGRAMS ${_pkg}/install-desktop-entry DESTINATION . ${_portable})
list(TRANSFORM _icon_sizes REPLACE "(.+)" "${_pkg}/dialmira-\\1.png" OUTPUT_VARIABLE _icon_pngs)
install(FILES ${_pkg}/dialmira.svg ${_icon_pngs} DESTINATION icons ${_portable})
install(DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/docs/screenshots DESTINATION docs ${_portable}
        FILES_MATCHING PATTERN "*.png")

# --- The installed layout: the places a Debian system looks in -------------
set(_installed COMPONENT installed)
set(_doc share/doc/dialmira)
install(TARGETS dialmira RUNTIME DESTINATION bin ${_installed})
install(FILES ${CMAKE_BINARY_DIR}/Sonavix.chm DESTINATION share/dialmira ${_installed})
install(FILES ${_pkg}/dialmira.desktop DESTINATION share/applications ${_installed})
# AppStream finds a component's metadata by the file's name: its id.
install(FILES ${_pkg}/example.tobrinel.dialmira.metainfo.xml DESTINATION share/metainfo ${_installed})
install(FILES ${_pkg}/dialmira.svg DESTINATION share/icons/hicolor/scalable/apps ${_installed})
foreach(size IN LISTS _icon_sizes)
  install(FILES ${_pkg}/dialmira-${size}.png DESTINATION share/icons/hicolor/${size}x${size}/apps
          RENAME dialmira.png ${_installed})
endforeach()
# Debian keeps manual pages, changelogs and documents compressed; -n leaves
# the name and time out of the gzip header, so that the same sources give
# the same bytes.
set(_gz ${CMAKE_BINARY_DIR}/packaging)
foreach(file dialmira.1 changelog README)
  add_custom_command(OUTPUT ${_gz}/${file}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${_gz}
    COMMAND gzip -9nc ${_pkg}/${file} > ${_gz}/${file}.gz
    DEPENDS ${_pkg}/${file}
    COMMENT "Compressing ${file}")
  list(APPEND _gz_files ${_gz}/${file}.gz)
endforeach()
add_custom_target(dialmira_compressed_docs ALL DEPENDS ${_gz_files})
install(FILES ${_gz}/dialmira.1.gz DESTINATION share/man/man1 ${_installed})
# The README for users of the package (app/packaging/README), not the
# developers' README.md, which tells how to build and test from the sources.
install(FILES ${_pkg}/copyright ${_gz}/changelog.gz ${_gz}/README.gz DESTINATION ${_doc} ${_installed})

# --- Both packages ----------------------------------------------------------
set(CPACK_GENERATOR TGZ DEB)
set(CPACK_PACKAGE_NAME Dialmira)
set(CPACK_PACKAGE_VENDOR Tobrinel)
set(CPACK_PACKAGE_CONTACT "Tobrinel <dialmira@tobrinel.example>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "RDS test receiver: shows an encoder's PS and RadioText as a car radio")
set(CPACK_PACKAGE_DESCRIPTION_FILE ${_pkg}/description.txt)
set(CPACK_SYSTEM_NAME ${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR})
# A package to hand on carries no debugging information; the backtrace of a
# crash report still names the program's offsets.
set(CPACK_STRIP_FILES TRUE)
# Which layout each generator packs.
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_SOURCE_DIR}/cmake/CPackOptions.cmake)

# The Debian package. Depends comes from dpkg-shlibdeps on the program, plus
# Qt's platform plugins, which Qt loads at run time and so no linker sees.
set(CPACK_DEBIAN_PACKAGE_NAME dialmira)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS qt6-qpa-plugins)
# The fonts the program asks for by name; without them Qt stands in others.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-liberation2, fonts-dejavu-core, fonts-terminus-otb")
# The section of the serial-line tools (minicom, picocom, cutecom).
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)

# `package_source` takes the tree as committed, without build folders.
# Bracket characters, not backslashes: these patterns are written into the
# CPack configuration files, where a backslash would need escaping again.
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/[.]git" "/build[^/]*/" "/[.]cache/")
include(CPack)
