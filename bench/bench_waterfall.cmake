# One frame of the 3D waterfall's default display, offscreen.
if(TARGET studio_waterfall AND TARGET Qt6::OpenGL)
  add_executable(bench_waterfall ${CMAKE_CURRENT_LIST_DIR}/bench_waterfall.cpp)
  target_link_libraries(bench_waterfall PRIVATE benchmark::benchmark studio_waterfall Qt6::Gui Qt6::OpenGL)
  set_target_properties(bench_waterfall PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
endif()
