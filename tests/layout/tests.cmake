# The house as a whole: no include loops anywhere.
dialmira_add_test(test_includeloops ${CMAKE_CURRENT_LIST_DIR}/test_includeloops.cpp)
target_compile_definitions(test_includeloops PRIVATE DIALMIRA_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
