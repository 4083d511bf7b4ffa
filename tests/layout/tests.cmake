# The house as a whole: no include loops anywhere; headers included by
# their path from the top, never relative to the including file; nothing
# below the window includes the window's folder.
foreach(t test_includeloops test_includerules)
  dialmira_add_test(${t} ${CMAKE_CURRENT_LIST_DIR}/${t}.cpp)
  target_compile_definitions(${t} PRIVATE DIALMIRA_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
endforeach()
# A library folder inside another library's folder is refused when the
# build is configured, whichever comes first.
foreach(order "outer;outer/inner" "outer/inner;outer")
  list(GET order 0 first)
  list(GET order 1 second)
  string(MAKE_C_IDENTIFIER "${first}_then_${second}" id)
  add_test(NAME test_nestedlibraries_${id}
    COMMAND ${CMAKE_COMMAND} -S ${CMAKE_CURRENT_LIST_DIR}/libraryrules -B ${CMAKE_CURRENT_BINARY_DIR}/libraryrules/${id}
      -G "${CMAKE_GENERATOR}" -DDIALMIRA_LIBRARY_MODULE=${PROJECT_SOURCE_DIR}/cmake/DialmiraLibrary.cmake
      -DFIRST=${first} -DSECOND=${second})
  # CMake wraps the message: any run of blanks may be a line break.
  string(REPLACE " " "[ \n]+" expected
    "dialmira_library\\(second\\): its folder ${second} and the folder ${first} of first lie one inside the other")
  set_tests_properties(test_nestedlibraries_${id} PROPERTIES PASS_REGULAR_EXPRESSION "${expected}")
endforeach()
# A library's sources lie in its folders: one elsewhere is refused.
add_test(NAME test_straysource
  COMMAND ${CMAKE_COMMAND} -S ${CMAKE_CURRENT_LIST_DIR}/libraryrules -B ${CMAKE_CURRENT_BINARY_DIR}/libraryrules/stray
    -G "${CMAKE_GENERATOR}" -DDIALMIRA_LIBRARY_MODULE=${PROJECT_SOURCE_DIR}/cmake/DialmiraLibrary.cmake
    -DSTRAY=../other/a.cpp)
string(REPLACE " " "[ \n]+" expected "dialmira_library\\(stray\\): ../other/a.cpp lies outside the library's folders")
set_tests_properties(test_straysource PROPERTIES PASS_REGULAR_EXPRESSION "${expected}")
# The style is .clang-format's, checked over the whole tree when
# clang-format is installed (scripts/setup installs it).
find_program(CLANG_FORMAT_PROGRAM clang-format)
if(CLANG_FORMAT_PROGRAM)
  add_test(NAME test_style
    COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/check_style.sh ${CLANG_FORMAT_PROGRAM} ${PROJECT_SOURCE_DIR})
  set_tests_properties(test_style PROPERTIES TIMEOUT 120)
else()
  message(STATUS "clang-format not found: the style is not checked (scripts/setup installs it)")
endif()
