# Image files read by the sprite kit (header, size rule, decode into the
# pixel buffer).
if(TARGET glkit)
  velm4_fuzzer(fuzz_glkit_image SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_glkit_image.cpp LIBS glkit)
endif()
