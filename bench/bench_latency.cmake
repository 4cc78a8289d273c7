# Latency from the device's byte to each output: a simulated device on a
# pseudo-terminal, velmstudio's reader, store, analysis step and outputs
# (run it under dbus-run-session for the level output).
if(TARGET studio_outputs)
  add_executable(bench_latency ${CMAKE_CURRENT_LIST_DIR}/bench_latency.cpp)
  target_link_libraries(bench_latency PRIVATE benchmark::benchmark studio_outputs)
  set_target_properties(bench_latency PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
endif()
