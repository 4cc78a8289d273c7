# Run at the end of an install (install(SCRIPT)): writes into
# VELM4_INSTALLED_LIST the install prefix ("# prefix: DIR"), the files
# installed, then the folders the install made (noted by RecordFolders.cmake,
# each line ending in /), but only for an install onto this system, not into
# a DESTDIR or the package's staging folder.
if("$ENV{DESTDIR}" STREQUAL "" AND NOT CMAKE_INSTALL_PREFIX MATCHES "/_CPack_Packages/")
  # First the prefix: the uninstall removes nothing outside it (but the udev rules).
  string(REGEX REPLACE "(.)/+$" "\\1" velm4_prefix "${CMAKE_INSTALL_PREFIX}")
  set(velm4_installed "# prefix: ${velm4_prefix}" ${CMAKE_INSTALL_MANIFEST_FILES})
  foreach(dir IN LISTS VELM4_NEW_FOLDERS)
    if(IS_DIRECTORY "${dir}")
      list(APPEND velm4_installed "${dir}/")
    endif()
  endforeach()
  string(REPLACE ";" "\n" velm4_installed "${velm4_installed}")
  file(WRITE "${VELM4_INSTALLED_LIST}" "${velm4_installed}\n")
  file(REMOVE "${VELM4_INSTALLED_LIST}.uninstalled")
  message(STATUS "Installed files listed in ${VELM4_INSTALLED_LIST} (cmake --build <build> --target uninstall removes them)")
endif()
