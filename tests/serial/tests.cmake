dialmira_add_test(test_seriallink ${CMAKE_CURRENT_LIST_DIR}/test_seriallink.cpp)
dialmira_add_test(test_networklink ${CMAKE_CURRENT_LIST_DIR}/test_networklink.cpp)
