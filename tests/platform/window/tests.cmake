# The error handler's message box.
dialmira_add_test(test_errorbox ${CMAKE_CURRENT_LIST_DIR}/test_errorbox.cpp)
