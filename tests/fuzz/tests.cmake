# libFuzzer harnesses, built only in the clang sanitizer build. Each runs for
# a bounded time from the seed corpus; a crash, hang, leak or sanitizer
# report fails the test.
if(DIALMIRA_FUZZ)
  set(DIALMIRA_FUZZ_SECONDS 30 CACHE STRING "Seconds each fuzz harness runs under ctest")
  foreach(harness stream inifile capture network rds)
    add_executable(fuzz_${harness} ${CMAKE_CURRENT_LIST_DIR}/fuzz_${harness}.cpp)
    target_link_libraries(fuzz_${harness} PRIVATE dialmira_all)
    target_link_options(fuzz_${harness} PRIVATE -fsanitize=fuzzer)
  endforeach()
  set(seed_stream ${CMAKE_CURRENT_LIST_DIR}/corpus/stream)
  set(seed_inifile ${CMAKE_CURRENT_LIST_DIR}/corpus/ini)
  set(seed_capture ${CMAKE_CURRENT_LIST_DIR}/corpus/capture)
  set(seed_network ${CMAKE_CURRENT_LIST_DIR}/corpus/network)
  set(seed_rds ${CMAKE_CURRENT_LIST_DIR}/corpus/rds)
  foreach(harness stream inifile capture network rds)
    add_test(NAME fuzz_${harness}
      COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=1
        sh -c "work=$(mktemp -d) && trap 'rm -rf \"$work\"' EXIT && \"$0\" -max_total_time=${DIALMIRA_FUZZ_SECONDS} -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \"$work\" \"$1\""
        $<TARGET_FILE:fuzz_${harness}> ${seed_${harness}})
    set_tests_properties(fuzz_${harness} PROPERTIES TIMEOUT 300 LABELS fuzz)
  endforeach()
endif()
