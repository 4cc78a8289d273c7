# One level-publisher tick posting all 188 levels on the session bus (run it
# under dbus-run-session).
if(TARGET studio_outputs)
  add_executable(bench_level_publisher ${CMAKE_CURRENT_LIST_DIR}/bench_level_publisher.cpp)
  target_link_libraries(bench_level_publisher PRIVATE benchmark::benchmark studio_outputs)
  set_target_properties(bench_level_publisher PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
endif()
