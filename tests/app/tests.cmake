# The window tests read and write the settings file beside their executable;
# each gets a folder of its own so that none sees another's file.
function(dialmira_app_test name)
  dialmira_add_test(${name} ${ARGN})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/app/${name})
endfunction()

dialmira_app_test(test_mainwindow ${CMAKE_CURRENT_LIST_DIR}/test_mainwindow.cpp)
dialmira_app_test(test_inputquery ${CMAKE_CURRENT_LIST_DIR}/test_inputquery.cpp)
dialmira_app_test(test_help ${CMAKE_CURRENT_LIST_DIR}/test_help.cpp)
target_compile_definitions(test_help PRIVATE DIALMIRA_HELP_FILE="${CMAKE_BINARY_DIR}/Sonavix.chm")
add_dependencies(test_help dialmira_help)
dialmira_add_test(test_crash ${CMAKE_CURRENT_LIST_DIR}/test_crash.cpp)
