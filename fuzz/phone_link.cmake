# The phone link's frames as they arrive from the network.
if(TARGET studio_outputs)
  velm4_fuzzer(fuzz_phone_frames SOURCES ${CMAKE_CURRENT_LIST_DIR}/phone_frames.cpp LIBS studio_outputs)
endif()
