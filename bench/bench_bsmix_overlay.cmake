# The BS mix text overlays of one frame, built and drawn offscreen.
if(TARGET studio_waterfall AND TARGET Qt6::OpenGL)
  add_executable(bench_bsmix_overlay ${CMAKE_CURRENT_LIST_DIR}/bench_bsmix_overlay.cpp)
  target_link_libraries(bench_bsmix_overlay PRIVATE benchmark::benchmark studio_waterfall Qt6::Gui Qt6::OpenGL)
  set_target_properties(bench_bsmix_overlay PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
endif()
