# The crash reporter, in child processes that crash.
dialmira_add_test(test_crash ${CMAKE_CURRENT_LIST_DIR}/test_crash.cpp)
# Termination signals and the start without a display.
dialmira_add_test(test_termination ${CMAKE_CURRENT_LIST_DIR}/test_termination.cpp)
# The descriptor limit raised at start.
dialmira_add_test(test_descriptorlimit ${CMAKE_CURRENT_LIST_DIR}/test_descriptorlimit.cpp)
