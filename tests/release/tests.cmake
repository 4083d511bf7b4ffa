# The portable tarball, made from this build by cpack, unpacked and started.
add_test(NAME test_release COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/check_package.sh ${CMAKE_BINARY_DIR} ${CMAKE_CPACK_COMMAND})
set_tests_properties(test_release PROPERTIES TIMEOUT 120 ENVIRONMENT "${DIALMIRA_TEST_ENV}" LABELS release)
# The Debian package, made from this build by cpack, checked, unpacked into a
# throwaway root and started from there.
if(DIALMIRA_HARDEN AND NOT DIALMIRA_SANITIZE)
  set(DIALMIRA_PACKAGE_HARDENED ON)
else()
  set(DIALMIRA_PACKAGE_HARDENED OFF)
endif()
add_test(NAME test_deb COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/check_deb.sh ${CMAKE_BINARY_DIR} ${CMAKE_CPACK_COMMAND}
  ${PROJECT_VERSION} ${PROJECT_SOURCE_DIR}/README.md ${DIALMIRA_PACKAGE_HARDENED})
set_tests_properties(test_deb PROPERTIES TIMEOUT 180 ENVIRONMENT "${DIALMIRA_TEST_ENV}" LABELS release)
