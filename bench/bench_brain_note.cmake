# A Brain Note at its limits: open, Select All, copy, paste, undo and save of
# 65536 boxes and of 65536 one-character texts, with each step's peak memory.
# How laying out one long text grows with its length.
add_executable(bench_brain_note ${CMAKE_CURRENT_LIST_DIR}/bench_brain_note.cpp)
target_link_libraries(bench_brain_note PRIVATE benchmark::benchmark NQSketch)
set_target_properties(bench_brain_note PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
