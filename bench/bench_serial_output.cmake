# One tick of the serial text output with every report and 90 switch strings,
# written to a pipe.
if(TARGET studio_outputs)
  add_executable(bench_serial_output ${CMAKE_CURRENT_LIST_DIR}/bench_serial_output.cpp)
  target_link_libraries(bench_serial_output PRIVATE benchmark::benchmark studio_outputs)
  set_target_properties(bench_serial_output PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
endif()
