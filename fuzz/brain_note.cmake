# Brain Note documents read from files and pasteboards.
if(TARGET NQSketch)
  velm4_fuzzer(fuzz_brain_note SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_brain_note.cpp LIBS NQSketch)
  velm4_fuzzer(fuzz_brain_note_keep SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_brain_note_keep.cpp LIBS NQSketch)
endif()
