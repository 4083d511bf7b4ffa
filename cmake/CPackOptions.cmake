# Read by cpack for each generator it runs (CPACK_PROJECT_CONFIG_FILE in
# packaging.cmake): the tarball packs the portable layout alone, as one
# archive; the Debian package packs the default, installed layout.
if(CPACK_GENERATOR STREQUAL "TGZ")
  set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
  set(CPACK_COMPONENTS_ALL portable)
  # One folder, as without components.
  set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
elseif(CPACK_GENERATOR STREQUAL "DEB")
  set(CPACK_COMPONENTS_ALL installed)
endif()
