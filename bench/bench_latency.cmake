# Latency from the device's byte to each output: a simulated device on a
# pseudo-terminal, velmstudio's reader, store, analysis step and outputs
# (run it under dbus-run-session for the level output; it starts its own
# jackd and a loopback Avahi daemon for the MIDI and phone outputs).
if(TARGET studio_outputs)
  add_executable(bench_latency ${CMAKE_CURRENT_LIST_DIR}/bench_latency.cpp)
  target_link_libraries(bench_latency PRIVATE benchmark::benchmark studio_outputs PkgConfig::RTMIDI)
  target_compile_definitions(bench_latency PRIVATE VELM4_SOURCE_DIR="${CMAKE_SOURCE_DIR}" VELM4_BINARY_DIR="${CMAKE_BINARY_DIR}")
  set_target_properties(bench_latency PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
endif()
