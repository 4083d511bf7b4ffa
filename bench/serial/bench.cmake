dialmira_add_bench(bench_serial ${CMAKE_CURRENT_LIST_DIR}/bench_serial.cpp)
