# Run at the end of an install (install(SCRIPT)): writes the list of the files
# installed into VELM4_INSTALLED_LIST, but only for an install onto this
# system, not into a DESTDIR or the package's staging folder.
if("$ENV{DESTDIR}" STREQUAL "" AND NOT CMAKE_INSTALL_PREFIX MATCHES "/_CPack_Packages/")
  string(REPLACE ";" "\n" velm4_installed "${CMAKE_INSTALL_MANIFEST_FILES}")
  file(WRITE "${VELM4_INSTALLED_LIST}" "${velm4_installed}\n")
  message(STATUS "Installed files listed in ${VELM4_INSTALLED_LIST} (cmake --build <build> --target uninstall removes them)")
endif()
