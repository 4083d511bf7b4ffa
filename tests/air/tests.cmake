# The station on the air: the encoder's model on its timer, into a radio.
dialmira_add_test(test_airmodel ${CMAKE_CURRENT_LIST_DIR}/test_airmodel.cpp)
dialmira_add_test(test_airsettings ${CMAKE_CURRENT_LIST_DIR}/test_airsettings.cpp)
dialmira_add_test(test_groupstream ${CMAKE_CURRENT_LIST_DIR}/test_groupstream.cpp)
