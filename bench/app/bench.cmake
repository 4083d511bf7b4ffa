# The real executable under an X server; the Damage extension shows when it
# first paints.
find_package(X11 QUIET)
if(X11_FOUND AND X11_Xdamage_FOUND)
  # The plainest reader of a pseudo-terminal, for the side-by-side run.
  add_executable(bare_reader ${CMAKE_CURRENT_LIST_DIR}/bare_reader.cpp)
  set_target_properties(bare_reader PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  dialmira_add_bench(bench_app ${CMAKE_CURRENT_LIST_DIR}/bench_app.cpp)
  target_link_libraries(bench_app PRIVATE X11::X11 X11::Xdamage)
  target_compile_definitions(bench_app PRIVATE DIALMIRA_EXE="$<TARGET_FILE:dialmira>"
                                               BARE_READER_EXE="$<TARGET_FILE:bare_reader>")
  add_dependencies(bench_app dialmira bare_reader)
else()
  message(STATUS "bench_app needs libx11-dev and libxdamage-dev (scripts/setup installs them)")
endif()
