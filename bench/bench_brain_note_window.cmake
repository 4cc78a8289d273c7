# The Brain Note window at each limit run for ten seconds of its own event
# loop: opened alone, with everything selected, and after a paste of 32768.
add_executable(bench_brain_note_window ${CMAKE_CURRENT_LIST_DIR}/bench_brain_note_window.cpp)
target_link_libraries(bench_brain_note_window PRIVATE benchmark::benchmark NQSketch)
set_target_properties(bench_brain_note_window PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
