# One frame of the BS mix scene with every surface, offscreen.
if(TARGET studio_waterfall AND TARGET Qt6::OpenGL)
  add_executable(bench_bsmix_frame ${CMAKE_CURRENT_LIST_DIR}/bench_bsmix_frame.cpp)
  target_link_libraries(bench_bsmix_frame PRIVATE benchmark::benchmark studio_waterfall Qt6::Gui Qt6::OpenGL)
  set_target_properties(bench_bsmix_frame PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
endif()
