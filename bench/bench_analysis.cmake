# One full 10 ms tick of velmstudio's analysis (four channel steps and the six
# coherence pairs) at three FFT sizes.
if(TARGET studio_analysis)
  add_executable(bench_analysis ${CMAKE_CURRENT_LIST_DIR}/bench_analysis.cpp)
  target_link_libraries(bench_analysis PRIVATE benchmark::benchmark studio_analysis)
  set_target_properties(bench_analysis PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
endif()
