# The portable tarball, made from this build by cpack, unpacked and started.
add_test(NAME test_release COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/check_package.sh ${CMAKE_BINARY_DIR} ${CMAKE_CPACK_COMMAND})
set_tests_properties(test_release PROPERTIES TIMEOUT 120 ENVIRONMENT "${DIALMIRA_TEST_ENV}" LABELS release)
