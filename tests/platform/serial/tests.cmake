# The serial layer, on real pseudo-terminals; network ports on loopback sockets.
dialmira_add_test(test_serialframing ${CMAKE_CURRENT_LIST_DIR}/test_serialframing.cpp)
dialmira_add_test(test_tickwait ${CMAKE_CURRENT_LIST_DIR}/test_tickwait.cpp)
dialmira_add_test(test_serialport ${CMAKE_CURRENT_LIST_DIR}/test_serialport.cpp)
dialmira_add_test(test_statuslights ${CMAKE_CURRENT_LIST_DIR}/test_statuslights.cpp)
dialmira_add_test(test_deviceaccess ${CMAKE_CURRENT_LIST_DIR}/test_deviceaccess.cpp)
dialmira_add_test(test_networkport ${CMAKE_CURRENT_LIST_DIR}/test_networkport.cpp)
dialmira_add_test(test_groupsport ${CMAKE_CURRENT_LIST_DIR}/test_groupsport.cpp)
