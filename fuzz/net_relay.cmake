# The live relay block reader and the old data file decoder.
if(TARGET studio_serialfft)
  velm4_fuzzer(fuzz_net_relay SOURCES ${CMAKE_CURRENT_LIST_DIR}/net_relay.cpp LIBS studio_serialfft)
endif()
