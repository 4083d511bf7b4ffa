# The receive road with no display: pseudo-terminal, port, framer and the
# hand-over of each line through the queue, in an executable that links
# neither Qt Gui nor Qt Widgets.
dialmira_add_core_test(test_headlessroad ${CMAKE_CURRENT_LIST_DIR}/test_headlessroad.cpp
  LIBRARIES platform_base platform_serial_port handover capture)
