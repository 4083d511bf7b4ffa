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
#
# A view shows a folder with everything below it, so no library folder may
# lie inside another's: the outer library's users would see the inner one's
# headers without linking it. Such folders are siblings
# (platform/serial/port beside platform/serial/device), and the configure
# step refuses anything else.
function(dialmira_library name)
  cmake_parse_arguments(L "" "" "FOLDERS;SOURCES;PUBLIC;PRIVATE" ${ARGN})
  foreach(folder IN LISTS L_FOLDERS)
    _dialmira_claim_folder(${name} ${folder})
  endforeach()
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

# Records that folder belongs to library name; fails when it is, holds or
# lies inside a folder of another library.
function(_dialmira_claim_folder name folder)
  get_property(claimed GLOBAL PROPERTY DIALMIRA_LIBRARY_FOLDERS)
  foreach(entry IN LISTS claimed)
    string(REPLACE "=" ";" entry "${entry}")
    list(GET entry 0 other)
    list(GET entry 1 owner)
    cmake_path(IS_PREFIX other "${folder}" NORMALIZE inside)
    cmake_path(IS_PREFIX folder "${other}" NORMALIZE holds)
    if(inside OR holds)
      message(FATAL_ERROR "dialmira_library(${name}): its folder ${folder} and the folder ${other} of "
                          "${owner} lie one inside the other; a library folder holds no other library's "
                          "folder, so that what a library sees is exactly what it links. Make them siblings.")
    endif()
  endforeach()
  set_property(GLOBAL APPEND PROPERTY DIALMIRA_LIBRARY_FOLDERS "${folder}=${name}")
endfunction()
