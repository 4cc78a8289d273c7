# The BS mix surfaces: normals of the twenty surfaces of one frame, and one
# smooth-shaded surface drawn offscreen.
if(TARGET studio_waterfall AND TARGET Qt6::OpenGL)
  add_executable(bench_bsmix_surface ${CMAKE_CURRENT_LIST_DIR}/bench_bsmix_surface.cpp)
  target_link_libraries(bench_bsmix_surface PRIVATE benchmark::benchmark studio_waterfall Qt6::Gui Qt6::OpenGL)
  set_target_properties(bench_bsmix_surface PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
endif()
