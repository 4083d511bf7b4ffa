dialmira_add_bench(bench_rds ${CMAKE_CURRENT_LIST_DIR}/bench_rds.cpp)
