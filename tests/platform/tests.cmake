# Settings file accessor
dialmira_add_test(test_inifile ${CMAKE_CURRENT_LIST_DIR}/test_inifile.cpp)

# Terminal pane and Windows-1252 text
dialmira_add_test(test_terminal ${CMAKE_CURRENT_LIST_DIR}/test_terminal.cpp)
