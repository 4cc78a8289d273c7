# Old two-channel data files and backup files read from disk.
if(TARGET studio_serialfft)
  velm4_fuzzer(fuzz_studio_files SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_studio_files.cpp LIBS studio_serialfft)
endif()
