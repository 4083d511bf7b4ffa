# Settings stores, window placement and the port options dialog. Each test
# gets a folder of its own, because the settings file lives beside the
# executable and tests run in parallel.
foreach(t test_windowplacement test_portsettings test_appsettings test_portoptions)
  dialmira_add_test(${t} ${CMAKE_CURRENT_LIST_DIR}/${t}.cpp)
  set_target_properties(${t} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/settings/${t})
endforeach()
