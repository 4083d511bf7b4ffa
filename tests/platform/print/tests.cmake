# The print target's face toward the system's default printer, through a
# private CUPS scheduler with a PDF queue: what reaches the spooler, on
# which paper, and the printing commands built on it.
dialmira_add_test(test_print_cups ${CMAKE_CURRENT_LIST_DIR}/test_print_cups.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CupsScheduler.cpp ${CMAKE_CURRENT_LIST_DIR}/CupsScheduler.h
  TIMEOUT 180 LABELS cups)
