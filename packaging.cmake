# The portable tarball. `cpack` in the build folder (or the "package" target)
# writes Dialmira-<version>-Linux-<cpu>.tar.gz, one folder that runs from
# wherever it is unpacked:
#
#   dialmira                 the program
#   Sonavix.chm              its user guide, opened by Help > Contents
#   README.md, docs/         the guide to reading, with its screenshots
#   dialmira.desktop         the desktop entry (Exec found on the PATH)
#   install-desktop-entry    writes a per-user entry naming this folder
#   icons/                   the icon, SVG and PNG sizes
#
# Everything sits flat beside the program because the program looks beside
# itself: the help file is read there and the settings file Sonavix.ini is
# written there, so the folder has to be one the user can write. The same
# layout comes from `cmake --install build --prefix <folder>`.

set(_pkg ${CMAKE_CURRENT_SOURCE_DIR}/app/packaging)

install(TARGETS dialmira RUNTIME DESTINATION .)
install(FILES ${CMAKE_BINARY_DIR}/Sonavix.chm ${CMAKE_CURRENT_SOURCE_DIR}/README.md ${_pkg}/dialmira.desktop
        DESTINATION .)
install(PROGRAMS ${_pkg}/install-desktop-entry DESTINATION .)
install(FILES ${_pkg}/dialmira.svg
        ${_pkg}/dialmira-16.png ${_pkg}/dialmira-32.png ${_pkg}/dialmira-48.png
        ${_pkg}/dialmira-64.png ${_pkg}/dialmira-128.png ${_pkg}/dialmira-256.png
        DESTINATION icons)
install(DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/docs/screenshots DESTINATION docs FILES_MATCHING PATTERN "*.png")

set(CPACK_GENERATOR TGZ)
set(CPACK_PACKAGE_NAME Dialmira)
set(CPACK_PACKAGE_VENDOR Tobrinel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Stands in for an RDS car radio: shows the PS and RadioText an encoder sends on a serial port")
set(CPACK_SYSTEM_NAME ${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR})
# A tarball to hand on carries no debugging information; the backtrace of a
# crash report still names the program's offsets.
set(CPACK_STRIP_FILES TRUE)
# `package_source` takes the tree as committed, without build folders.
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\.git" "/build[^/]*/" "/\\.cache/")
include(CPack)
