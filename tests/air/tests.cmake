# The station on the air: the encoder's model on its timer into a radio,
# the reception's settings in a real file, and the group stream written to
# one and read back.
dialmira_add_test(test_airmodel ${CMAKE_CURRENT_LIST_DIR}/test_airmodel.cpp)
dialmira_add_test(test_airsettings ${CMAKE_CURRENT_LIST_DIR}/test_airsettings.cpp)
dialmira_add_test(test_groupstream ${CMAKE_CURRENT_LIST_DIR}/test_groupstream.cpp)
