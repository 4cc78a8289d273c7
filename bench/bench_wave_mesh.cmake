# One frame's wave-mesh work of the underwater floor.
if(TARGET glkit_vec)
  add_executable(bench_wave_mesh ${CMAKE_CURRENT_LIST_DIR}/bench_wave_mesh.cpp)
  target_link_libraries(bench_wave_mesh PRIVATE benchmark::benchmark glkit_vec)
  set_target_properties(bench_wave_mesh PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
endif()
