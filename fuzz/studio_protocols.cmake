# velmstudio's three device protocols, fed arbitrary device bytes.
foreach(protocol packet onebyte wired)
  velm4_fuzzer(fuzz_studio_${protocol}
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_studio_${protocol}.cpp
    LIBS studio_serialfft)
endforeach()
