dialmira_add_test(test_printstrings ${CMAKE_CURRENT_LIST_DIR}/test_printstrings.cpp)
