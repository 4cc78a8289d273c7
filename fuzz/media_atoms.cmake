if(TARGET velm_media)
  velm4_fuzzer(fuzz_media_atoms SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_media_atoms.cpp LIBS velm_media)
endif()
