# A long stream through a pseudo-terminal into the main window: every line
# arrives, memory stays flat, and the leak checker sees a clean exit. The
# sanitizer build sends a million lines; the regular build fewer, to stay quick.
if(DIALMIRA_SANITIZE)
  set(DIALMIRA_SOAK_LINES 1000000)
else()
  set(DIALMIRA_SOAK_LINES 200000)
endif()
dialmira_add_test(test_soak ${CMAKE_CURRENT_LIST_DIR}/test_soak.cpp TIMEOUT 180 LABELS soak)
target_compile_definitions(test_soak PRIVATE DIALMIRA_SOAK_LINES=${DIALMIRA_SOAK_LINES})
