# Redraws of the bar-graph and raw-wave views (four channels, 8192 points,
# 1280 x 600) and the size of the compact graphs' history.
if(TARGET studio_graphs)
  add_executable(bench_graphs ${CMAKE_CURRENT_LIST_DIR}/bench_graphs.cpp)
  target_link_libraries(bench_graphs PRIVATE benchmark::benchmark studio_graphs)
  set_target_properties(bench_graphs PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
endif()
