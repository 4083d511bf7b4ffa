dialmira_add_test(test_mainwindow ${CMAKE_CURRENT_LIST_DIR}/test_mainwindow.cpp)
dialmira_add_test(test_inputquery ${CMAKE_CURRENT_LIST_DIR}/test_inputquery.cpp)
# The command line, a pure parser.
dialmira_add_test(test_commandline ${CMAKE_CURRENT_LIST_DIR}/test_commandline.cpp)
# The program laid out as installed: the executable in <prefix>/bin with
# <prefix>/share/dialmira/ beside it.
dialmira_add_test(test_installedlayout ${CMAKE_CURRENT_LIST_DIR}/test_installedlayout.cpp)
set_target_properties(test_installedlayout PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/installed/bin)
file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/installed/share/dialmira)
target_compile_definitions(test_installedlayout PRIVATE DIALMIRA_HELP_FILE="${CMAKE_BINARY_DIR}/Sonavix.chm")
add_dependencies(test_installedlayout dialmira_help)
dialmira_add_test(test_receiver ${CMAKE_CURRENT_LIST_DIR}/test_receiver.cpp)
