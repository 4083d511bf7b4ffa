# The terminal pane and Windows-1252 text.
dialmira_add_test(test_terminal ${CMAKE_CURRENT_LIST_DIR}/test_terminal.cpp)
