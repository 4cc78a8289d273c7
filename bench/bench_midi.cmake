# The MIDI layer: one note to a JACK port against the engines' 1 ms tick, and
# the synthesiser rendering 32 voices against real time.
if(TARGET studio_midi)
  add_executable(bench_midi ${CMAKE_CURRENT_LIST_DIR}/bench_midi.cpp)
  target_link_libraries(bench_midi PRIVATE benchmark::benchmark studio_midi)
  target_compile_definitions(bench_midi PRIVATE VELM4_BINARY_DIR="${CMAKE_BINARY_DIR}")
  set_target_properties(bench_midi PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
endif()
