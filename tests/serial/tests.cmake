dialmira_add_test(test_seriallink ${CMAKE_CURRENT_LIST_DIR}/test_seriallink.cpp)
dialmira_add_test(test_networklink ${CMAKE_CURRENT_LIST_DIR}/test_networklink.cpp)
# Each interleaving of a line, a lost device, a stop signal or a menu
# command with the window's waits for its port to open and to close.
dialmira_add_test(test_portwaits ${CMAKE_CURRENT_LIST_DIR}/test_portwaits.cpp)
