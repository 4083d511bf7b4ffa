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
  # A file's folder tells its library: every source lies in one of them.
  foreach(source IN LISTS L_SOURCES)
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} NORMALIZE OUTPUT_VARIABLE file)
    set(inside FALSE)
    foreach(folder IN LISTS L_FOLDERS)
      set(root "${PROJECT_SOURCE_DIR}/${folder}")
      cmake_path(IS_PREFIX root "${file}" NORMALIZE in_folder)
      if(in_folder)
        set(inside TRUE)
      endif()
    endforeach()
    if(NOT inside)
      message(FATAL_ERROR "dialmira_library(${name}): ${source} lies outside the library's folders "
                          "(${L_FOLDERS}); a file's folder tells its library.")
    endif()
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

# dialmira_require_core_only(<target>...)
#
# The receive road runs without a display: the targets named here may link
# no Qt module but Core, however deep in their link closure. Checked when
# every target of the build is defined; the configure step fails naming the
# module and the chain of links that brings it in.
function(dialmira_require_core_only)
  # A deferred call reads its arguments when it runs: the targets go in as text.
  cmake_language(EVAL CODE
    "cmake_language(DEFER DIRECTORY [[${PROJECT_SOURCE_DIR}]] CALL _dialmira_check_core_only [[${ARGN}]])")
endfunction()

function(_dialmira_check_core_only)
  foreach(target IN LISTS ARGN)
    set(queue ${target})
    set(seen ${target})
    set(chain_${target} ${target})
    while(queue)
      list(POP_FRONT queue current)
      _dialmira_direct_links(${current} links)
      foreach(link IN LISTS links)
        if(link IN_LIST seen)
          continue()
        endif()
        list(APPEND seen ${link})
        set(chain_${link} "${chain_${current}} -> ${link}")
        if(link MATCHES "^Qt6::" AND NOT link MATCHES "^Qt6::(Core|CorePrivate|Platform|Test)$")
          message(FATAL_ERROR "${target} must link Qt Core only (it is part of the receive road, which runs "
                              "without a display), but it links ${link}: ${chain_${link}}")
        endif()
        if(TARGET ${link})
          list(APPEND queue ${link})
        endif()
      endforeach()
    endwhile()
  endforeach()
endfunction()

# What a target links directly, its private links included, with the
# generator expressions around them taken off.
function(_dialmira_direct_links target out)
  get_target_property(aliased ${target} ALIASED_TARGET)
  if(aliased)
    set(target ${aliased})
  endif()
  set(entries)
  foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
    get_target_property(value ${target} ${property})
    if(value)
      list(APPEND entries ${value})
    endif()
  endforeach()
  set(links)
  foreach(entry IN LISTS entries)
    if(entry MATCHES "^\\$<")
      string(REGEX MATCHALL "[A-Za-z0-9_]+::[A-Za-z0-9_]+" named "${entry}")
      list(APPEND links ${named})
    elseif(NOT entry STREQUAL "")
      list(APPEND links ${entry})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES links)
  set(${out} ${links} PARENT_SCOPE)
endfunction()
