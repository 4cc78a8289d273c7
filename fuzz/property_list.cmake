# Property lists in the three syntaxes: documents, preferences, pasteboards.
velm4_fuzzer(fuzz_property_list SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_property_list.cpp LIBS velm_foundation)
