# Archived colours, images and texts inside the graphics of older drawings.
# Only the two decoders: the drawing library links the whole studio.
if(TARGET NQSketch)
  velm4_fuzzer(fuzz_archived_values SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_archived_values.cpp
    ${CMAKE_SOURCE_DIR}/NQSketch/DocumentModel/ArchivedValues.cpp
    ${CMAKE_SOURCE_DIR}/NQSketch/DocumentModel/GraphicValues.cpp
    LIBS velm_foundation Qt6::Gui)
  target_include_directories(fuzz_archived_values PRIVATE ${CMAKE_SOURCE_DIR})
endif()
