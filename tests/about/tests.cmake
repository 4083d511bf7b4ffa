dialmira_add_test(test_about ${CMAKE_CURRENT_LIST_DIR}/test_about.cpp)
dialmira_add_test(test_inforeport ${CMAKE_CURRENT_LIST_DIR}/test_inforeport.cpp)
dialmira_add_test(test_print_cups ${CMAKE_CURRENT_LIST_DIR}/test_print_cups.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CupsScheduler.cpp ${CMAKE_CURRENT_LIST_DIR}/CupsScheduler.h
  TIMEOUT 180 LABELS cups)
