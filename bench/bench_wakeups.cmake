# The cost of the studio composition's wake-ups alone, to read bench_host against.
add_executable(bench_wakeups ${CMAKE_CURRENT_LIST_DIR}/bench_wakeups.cpp)
target_link_libraries(bench_wakeups PRIVATE benchmark::benchmark Qt6::Core)
set_target_properties(bench_wakeups PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
