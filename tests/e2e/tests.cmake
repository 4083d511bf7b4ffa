# The real executable under its own X server, fed through a pseudo-terminal.
dialmira_add_test(test_e2e ${CMAKE_CURRENT_LIST_DIR}/test_e2e.cpp TIMEOUT 300 LABELS e2e)
target_compile_definitions(test_e2e PRIVATE DIALMIRA_EXE="$<TARGET_FILE:dialmira>"
  DIALMIRA_SCRIPTS="${PROJECT_SOURCE_DIR}/scripts")
add_dependencies(test_e2e dialmira)
set_tests_properties(test_e2e PROPERTIES RUN_SERIAL TRUE)
