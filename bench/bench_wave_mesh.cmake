# One step of the cubic tunnel's wave mesh plus the normals of its four walls
# at the largest grid.
if(TARGET studio_graphs)
  add_executable(bench_wave_mesh ${CMAKE_CURRENT_LIST_DIR}/bench_wave_mesh.cpp)
  target_link_libraries(bench_wave_mesh PRIVATE benchmark::benchmark studio_graphs)
  set_target_properties(bench_wave_mesh PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
endif()
