# Archived colours, images and texts inside the graphics of older drawings.
if(TARGET NQSketch)
  velm4_fuzzer(fuzz_archived_values SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_archived_values.cpp LIBS NQSketch)
endif()
