# The engine's decoders of device bytes: packet and one-byte records, the
# data-string input, and the reply and text-field decoders.
velm4_fuzzer(fuzz_engine_records SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_engine_records.cpp LIBS engine)
velm4_fuzzer(fuzz_engine_datastring SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_engine_datastring.cpp LIBS engine)
velm4_fuzzer(fuzz_engine_replies SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_engine_replies.cpp LIBS engine)
