# velmhost's frame loop on the sample compositions, with eegsim feeding it.
add_executable(bench_host ${CMAKE_CURRENT_LIST_DIR}/bench_host.cpp)
target_link_libraries(bench_host PRIVATE benchmark::benchmark velmhost_core velm_serial GLUT::GLUT)
target_compile_definitions(bench_host PRIVATE
  VELM4_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
  VELM4_BINARY_DIR="${CMAKE_BINARY_DIR}"
  VELM4_PLUGIN_DIR="${VELM4_PLUGIN_DIR}")
set_target_properties(bench_host PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
add_dependencies(bench_host velmhost eegsim velmimage velmsolid velmstudio)
