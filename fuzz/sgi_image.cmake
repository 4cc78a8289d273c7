# The underwater scene's SGI pictures (the reader takes any file given to it).
velm4_fuzzer(fuzz_sgi_image SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_sgi_image.cpp LIBS studio_pictures)
