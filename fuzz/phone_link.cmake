# The phone link's frames as they arrive from the network; the decoder is
# built into the target with the fuzzer's instrumentation.
if(TARGET studio_outputs)
  velm4_fuzzer(fuzz_phone_frames SOURCES ${CMAKE_CURRENT_LIST_DIR}/phone_frames.cpp
    ${CMAKE_SOURCE_DIR}/studio/outputs/Networking/PhoneFrame.cpp)
  target_include_directories(fuzz_phone_frames PRIVATE ${CMAKE_SOURCE_DIR})
endif()
