dialmira_add_bench(bench_display ${CMAKE_CURRENT_LIST_DIR}/bench_display.cpp)
