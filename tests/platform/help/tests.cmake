# The help file reader, the viewer and the Help menu, on the built user guide.
dialmira_add_test(test_help ${CMAKE_CURRENT_LIST_DIR}/test_help.cpp)
target_compile_definitions(test_help PRIVATE DIALMIRA_HELP_FILE="${CMAKE_BINARY_DIR}/Sonavix.chm")
add_dependencies(test_help dialmira_help)
