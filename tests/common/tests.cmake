dialmira_add_test(test_printstrings ${CMAKE_CURRENT_LIST_DIR}/test_printstrings.cpp)
dialmira_add_test(test_tbutils ${CMAKE_CURRENT_LIST_DIR}/test_tbutils.cpp)
target_compile_definitions(test_tbutils PRIVATE
  DIALMIRA_FIXTURES="${CMAKE_CURRENT_LIST_DIR}/fixtures"
  DIALMIRA_EXE="$<TARGET_FILE:dialmira>")
add_dependencies(test_tbutils dialmira)
