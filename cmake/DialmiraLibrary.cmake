# dialmira_library(<name> FOLDERS <folder>... SOURCES <file>...
#                  [PUBLIC <dependency>...] [PRIVATE <dependency>...])
#
# One static library per layer of the house. Code includes our headers by
# their path from the top of the tree ("platform/base/Errors.h"), but the top
# folder is on no include path: each library sees its own folders and those
# of the libraries it links, through a view of symbolic links in the build
# folder (build/layers/<name>/platform/base -> platform/base). A header of a
# layer that a library does not link is simply not there, so an upward
# include fails to compile. PUBLIC dependencies are the ones the library's
# own headers need; PRIVATE ones only its sources.
function(dialmira_library name)
  cmake_parse_arguments(L "" "" "FOLDERS;SOURCES;PUBLIC;PRIVATE" ${ARGN})
  add_library(${name} STATIC ${L_SOURCES})
  set(view ${CMAKE_BINARY_DIR}/layers/${name})
  foreach(folder IN LISTS L_FOLDERS)
    cmake_path(GET folder PARENT_PATH parent)
    file(MAKE_DIRECTORY ${view}/${parent})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${view}/${folder} SYMBOLIC)
  endforeach()
  target_include_directories(${name} PUBLIC ${view})
  target_link_libraries(${name} PUBLIC ${L_PUBLIC} PRIVATE ${L_PRIVATE})
endfunction()
