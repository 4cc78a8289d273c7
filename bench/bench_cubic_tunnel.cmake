# One step of the cubic tunnel's wave mesh plus the normals of its four walls
# at the largest grid.
if(TARGET studio_graphs)
  add_executable(bench_cubic_tunnel ${CMAKE_CURRENT_LIST_DIR}/bench_cubic_tunnel.cpp)
  target_link_libraries(bench_cubic_tunnel PRIVATE benchmark::benchmark studio_graphs)
  set_target_properties(bench_cubic_tunnel PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
endif()
