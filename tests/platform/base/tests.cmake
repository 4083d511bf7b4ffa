# The settings file accessor and integer text, file names as bytes.
dialmira_add_test(test_inifile ${CMAKE_CURRENT_LIST_DIR}/test_inifile.cpp)
dialmira_add_test(test_nativename ${CMAKE_CURRENT_LIST_DIR}/test_nativename.cpp)
# Where the program finds and keeps its files, portable and installed.
dialmira_add_test(test_apppaths ${CMAKE_CURRENT_LIST_DIR}/test_apppaths.cpp)
# The last words said when the process ends without unwinding.
dialmira_add_test(test_lastwords ${CMAKE_CURRENT_LIST_DIR}/test_lastwords.cpp)
