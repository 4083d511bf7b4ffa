# The settings file accessor and integer text.
dialmira_add_test(test_inifile ${CMAKE_CURRENT_LIST_DIR}/test_inifile.cpp)
