# velmhost's reader of composition files and of port values given as text.
velm4_fuzzer(fuzz_host_composition SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_host_composition.cpp LIBS velmhost_core)
