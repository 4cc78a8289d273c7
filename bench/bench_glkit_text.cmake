# Overlay texts and image slots of the BS mix view, drawn offscreen.
if(TARGET glkit AND TARGET Qt6::OpenGL)
  add_executable(bench_glkit_text ${CMAKE_CURRENT_LIST_DIR}/bench_glkit_text.cpp)
  target_link_libraries(bench_glkit_text PRIVATE benchmark::benchmark glkit Qt6::Gui Qt6::OpenGL)
  set_target_properties(bench_glkit_text PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
endif()
