# The terminal pane and Windows-1252 text.
dialmira_add_test(test_terminal ${CMAKE_CURRENT_LIST_DIR}/test_terminal.cpp)
# The window's repaints, one a frame while a stream of changes goes on.
dialmira_add_test(test_framepacer ${CMAKE_CURRENT_LIST_DIR}/test_framepacer.cpp)
