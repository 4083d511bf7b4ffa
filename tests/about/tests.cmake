dialmira_add_test(test_about ${CMAKE_CURRENT_LIST_DIR}/test_about.cpp)
dialmira_add_test(test_inforeport ${CMAKE_CURRENT_LIST_DIR}/test_inforeport.cpp)
