# The house as a whole: no include loops anywhere.
dialmira_add_test(test_includeloops ${CMAKE_CURRENT_LIST_DIR}/test_includeloops.cpp)
target_compile_definitions(test_includeloops PRIVATE DIALMIRA_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
# A library folder inside another library's folder is refused when the
# build is configured, whichever comes first.
foreach(order "outer;outer/inner" "outer/inner;outer")
  list(GET order 0 first)
  list(GET order 1 second)
  string(MAKE_C_IDENTIFIER "${first}_then_${second}" id)
  add_test(NAME test_nestedlibraries_${id}
    COMMAND ${CMAKE_COMMAND} -S ${CMAKE_CURRENT_LIST_DIR}/nested -B ${CMAKE_CURRENT_BINARY_DIR}/nested/${id}
      -G "${CMAKE_GENERATOR}" -DDIALMIRA_LIBRARY_MODULE=${PROJECT_SOURCE_DIR}/cmake/DialmiraLibrary.cmake
      -DFIRST=${first} -DSECOND=${second})
  # CMake wraps the message: any run of blanks may be a line break.
  string(REPLACE " " "[ \n]+" expected
    "dialmira_library\\(second\\): its folder ${second} and the folder ${first} of first lie one inside the other")
  set_tests_properties(test_nestedlibraries_${id} PROPERTIES PASS_REGULAR_EXPRESSION "${expected}")
endforeach()
