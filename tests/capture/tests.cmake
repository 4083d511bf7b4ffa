# The capture line format, the capture files (writer and reader), the
# replay, and both through the main window.
dialmira_add_test(test_captureformat ${CMAKE_CURRENT_LIST_DIR}/test_captureformat.cpp)
dialmira_add_test(test_capturefiles ${CMAKE_CURRENT_LIST_DIR}/test_capturefiles.cpp)
dialmira_add_test(test_replay ${CMAKE_CURRENT_LIST_DIR}/test_replay.cpp)
dialmira_add_test(test_capturewindow ${CMAKE_CURRENT_LIST_DIR}/test_capturewindow.cpp)
# The capture's real clock, in a child process for each time zone.
dialmira_add_test(test_captureclock ${CMAKE_CURRENT_LIST_DIR}/test_captureclock.cpp)
