# velmhost started as a user starts it, in a process of its own fed by eegsim:
# how late its timed controls act while it restores every graph window a
# preferences file names, and while the Video Mixer is first opened in a new home.
add_executable(bench_startup_hold ${CMAKE_CURRENT_LIST_DIR}/bench_startup_hold.cpp)
target_link_libraries(bench_startup_hold PRIVATE benchmark::benchmark Qt6::Core)
target_compile_definitions(bench_startup_hold PRIVATE
  VELM4_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
  VELM4_BINARY_DIR="${CMAKE_BINARY_DIR}")
set_target_properties(bench_startup_hold PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
add_dependencies(bench_startup_hold velmhost eegsim velmimage velmsolid velmstudio)
