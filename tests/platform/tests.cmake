# Settings file accessor
dialmira_add_test(test_inifile ${CMAKE_CURRENT_LIST_DIR}/test_inifile.cpp)

# Terminal pane and Windows-1252 text
dialmira_add_test(test_terminal ${CMAKE_CURRENT_LIST_DIR}/test_terminal.cpp)

# --- serial layer ---
dialmira_add_test(test_serialframing ${CMAKE_CURRENT_LIST_DIR}/test_serialframing.cpp)
dialmira_add_test(test_tickwait ${CMAKE_CURRENT_LIST_DIR}/test_tickwait.cpp)
dialmira_add_test(test_serialport ${CMAKE_CURRENT_LIST_DIR}/test_serialport.cpp ${CMAKE_CURRENT_LIST_DIR}/SerialTestKit.h)
# --- end serial layer ---
