if(TARGET studio_sound)
  add_executable(bench_grab ${CMAKE_CURRENT_LIST_DIR}/bench_grab.cpp)
  target_link_libraries(bench_grab PRIVATE studio_sound benchmark::benchmark)
endif()
