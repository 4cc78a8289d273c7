# Benches that run velmhost in their own process, with eegsim feeding it:
# bench_host, its frame loop on the sample compositions; bench_window_run,
# the 3D waterfall and BS mix windows run by their own timers (frames shown,
# time between them, and how long a click waits).
foreach(velm4_host_bench IN ITEMS bench_host bench_window_run)
  add_executable(${velm4_host_bench} ${CMAKE_CURRENT_LIST_DIR}/${velm4_host_bench}.cpp)
  target_link_libraries(${velm4_host_bench} PRIVATE benchmark::benchmark velmhost_core velm_serial GLUT::GLUT)
  target_compile_definitions(${velm4_host_bench} PRIVATE
    VELM4_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    VELM4_BINARY_DIR="${CMAKE_BINARY_DIR}"
    VELM4_PLUGIN_DIR="${VELM4_PLUGIN_DIR}")
  set_target_properties(${velm4_host_bench} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
  add_dependencies(${velm4_host_bench} velmhost eegsim velmimage velmsolid velmstudio)
endforeach()
