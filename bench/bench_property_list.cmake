# Writing and reading a one-hour four-channel Brain Note, beside plain hex loops.
add_executable(bench_property_list ${CMAKE_CURRENT_LIST_DIR}/bench_property_list.cpp)
target_link_libraries(bench_property_list PRIVATE benchmark::benchmark velm_foundation)
set_target_properties(bench_property_list PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
