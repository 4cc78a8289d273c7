# The 3D waterfall and BS mix windows run by their own timers in velmhost,
# fed by eegsim: frames shown, time between them, and how long a click waits.
add_executable(bench_window_run ${CMAKE_CURRENT_LIST_DIR}/bench_window_run.cpp)
target_link_libraries(bench_window_run PRIVATE benchmark::benchmark velmhost_core velm_serial GLUT::GLUT)
target_compile_definitions(bench_window_run PRIVATE
  VELM4_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
  VELM4_BINARY_DIR="${CMAKE_BINARY_DIR}"
  VELM4_PLUGIN_DIR="${VELM4_PLUGIN_DIR}")
set_target_properties(bench_window_run PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
add_dependencies(bench_window_run velmhost eegsim velmimage velmsolid velmstudio)
