# What a radio makes of RDS groups: group lines, the character set with the
# LED font's codes, the decoder against groups built from what they mean,
# and short real off-air sequences.
dialmira_add_test(test_groupline ${CMAKE_CURRENT_LIST_DIR}/test_groupline.cpp)
dialmira_add_test(test_rdscharset ${CMAKE_CURRENT_LIST_DIR}/test_rdscharset.cpp)
dialmira_add_test(test_rdsdecoder ${CMAKE_CURRENT_LIST_DIR}/test_rdsdecoder.cpp)
dialmira_add_test(test_offair ${CMAKE_CURRENT_LIST_DIR}/test_offair.cpp)
target_compile_definitions(test_rdscharset PRIVATE DIALMIRA_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
# The encoder's model: its groups against the standard's layout, and
# through the reception into the decoder on a stepped clock.
dialmira_add_test(test_rdsencoder ${CMAKE_CURRENT_LIST_DIR}/test_rdsencoder.cpp)
dialmira_add_test(test_throughtheair ${CMAKE_CURRENT_LIST_DIR}/test_throughtheair.cpp)
