# Listing a device folder that holds many names that are no devices, as
# every Port ON and every look for an awaited device does.
if(TARGET velm_serial)
  add_executable(bench_device_list ${CMAKE_CURRENT_LIST_DIR}/bench_device_list.cpp)
  target_link_libraries(bench_device_list PRIVATE benchmark::benchmark velm_serial)
  set_target_properties(bench_device_list PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
endif()
