# Building the colour-map editions (the BS mix view builds X in its first
# frame) and a frame's worth of per-vertex lookups.
if(TARGET glkit)
  add_executable(bench_glkit ${CMAKE_CURRENT_LIST_DIR}/bench_glkit.cpp)
  target_link_libraries(bench_glkit PRIVATE benchmark::benchmark glkit)
  set_target_properties(bench_glkit PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
endif()
