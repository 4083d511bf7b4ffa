# The settings file accessor and integer text.
dialmira_add_test(test_inifile ${CMAKE_CURRENT_LIST_DIR}/test_inifile.cpp)
# Where the program finds and keeps its files, portable and installed.
dialmira_add_test(test_apppaths ${CMAKE_CURRENT_LIST_DIR}/test_apppaths.cpp)
