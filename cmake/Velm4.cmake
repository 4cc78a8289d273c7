# Helpers shared by every folder's CMakeLists.

# velm4_test(NAME SOURCES a.cpp b.cpp LIBS lib1 lib2 [TIMEOUT s] [RESOURCE_LOCK r])
# GoogleTest cases; their cases are listed when ctest runs, so a program that
# needs a display is only started under the test runner's X server.
#
# Every test program links the whole studio, so linking dominated the build:
# the tests of one folder become one program, one per main file and resource
# lock (each ctest case still runs in a process of its own). The program
# compiles the test files of all its parts itself, so that with
# CMAKE_UNITY_BUILD they are compiled in batches and the Qt, OpenGL and
# GoogleTest headers are parsed once per batch. NAME stays a target (an object
# library holding no test file) so that target_link_libraries,
# add_dependencies, qt_add_resources, AUTOMOC and compile definitions or
# include folders on NAME keep working; when the folder is done they are
# carried over to the program, i.e. to every test file of the program. A file
# that defines main() keeps a program of its own; with VELM4_TEST_MERGE off
# (the sanitizer builds, which build a few programs only) every NAME is a
# program.
option(VELM4_TEST_MERGE "One test program per folder, main file and lock" ON)

function(velm4_test name)
  cmake_parse_arguments(T "" "TIMEOUT;RESOURCE_LOCK" "SOURCES;LIBS" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  set(main "")
  set(own_main OFF)
  set(sources)
  foreach(src IN LISTS T_SOURCES)
    get_filename_component(abs ${src} ABSOLUTE)
    if(abs MATCHES "_main[.]cpp$")
      set(main ${abs})
    else()
      list(APPEND sources ${abs})
      if(EXISTS ${abs})
        file(STRINGS ${abs} mains REGEX "^int main[(]")
        if(mains)
          set(own_main ON)
        endif()
      endif()
    endif()
  endforeach()
  if(own_main OR NOT VELM4_TEST_MERGE)
    add_executable(${name} ${T_SOURCES})
    _velm4_test_setup(${name} PRIVATE "${T_LIBS}")
    _velm4_test_pch(${name} "${T_SOURCES}")
    if(NOT main AND NOT own_main)
      target_link_libraries(${name} PRIVATE GTest::gtest_main)
    endif()
    _velm4_test_discover(${name} ${T_TIMEOUT} "${T_RESOURCE_LOCK}")
    return()
  endif()

  # The part: what the folder's CMakeLists says about NAME; its test files
  # are compiled by the program.
  set(placeholder ${CMAKE_BINARY_DIR}/velm4_test_part.h)
  file(CONFIGURE OUTPUT ${placeholder}
    CONTENT "// A test program's part: its test files are compiled by the program.\n")
  add_library(${name} OBJECT ${placeholder})
  set_target_properties(${name} PROPERTIES LINKER_LANGUAGE CXX)
  _velm4_test_setup(${name} PUBLIC "${T_LIBS}")

  # The program: the folder's name, then the main file's and the lock's.
  file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
  string(MAKE_C_IDENTIFIER "${folder}" program)
  set(program ${program}_tests)
  if(main)
    get_filename_component(m ${main} NAME_WE)
    string(REGEX REPLACE "_test_main$|_main$" "" m ${m})
    set(program ${program}_${m})
  endif()
  if(T_RESOURCE_LOCK)
    string(MAKE_C_IDENTIFIER "${T_RESOURCE_LOCK}" lock)
    set(program ${program}_${lock})
  endif()
  get_property(programs DIRECTORY PROPERTY VELM4_TEST_PROGRAMS)
  if(NOT program IN_LIST programs)
    set_property(DIRECTORY APPEND PROPERTY VELM4_TEST_PROGRAMS ${program})
    set_property(DIRECTORY PROPERTY VELM4_TEST_${program}_MAIN "${main}")
    set_property(DIRECTORY PROPERTY VELM4_TEST_${program}_LOCK "${T_RESOURCE_LOCK}")
    set_property(DIRECTORY PROPERTY VELM4_TEST_${program}_TIMEOUT ${T_TIMEOUT})
  endif()
  set_property(DIRECTORY APPEND PROPERTY VELM4_TEST_${program}_PARTS ${name})
  set_property(DIRECTORY APPEND PROPERTY VELM4_TEST_${program}_SOURCES ${sources})
  get_property(timeout DIRECTORY PROPERTY VELM4_TEST_${program}_TIMEOUT)
  if(T_TIMEOUT GREATER timeout)
    set_property(DIRECTORY PROPERTY VELM4_TEST_${program}_TIMEOUT ${T_TIMEOUT})
  endif()
  get_property(deferred DIRECTORY PROPERTY VELM4_TEST_DEFERRED)
  if(NOT deferred)
    set_property(DIRECTORY PROPERTY VELM4_TEST_DEFERRED ON)
    cmake_language(DEFER CALL _velm4_test_programs)
  endif()
endfunction()

function(_velm4_test_setup target scope libs)
  target_link_libraries(${target} ${scope} GTest::gtest Threads::Threads ${libs})
  # Some libraries bring -pthread (_REENTRANT) and Qt brings -fPIC: all tests
  # compile with both, so that their precompiled headers agree (a program
  # compiles its test files with -fPIE otherwise).
  target_compile_options(${target} PRIVATE -pthread -fPIC)
  # In a batch every test file is an included file, and GCC then warns about
  # each TEST_F whose fixture is in an anonymous namespace.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
  target_compile_definitions(${target} PRIVATE
    VELM4_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    VELM4_BINARY_DIR="${CMAKE_BINARY_DIR}"
    VELM4_FIXTURES="${CMAKE_SOURCE_DIR}/tests/fixtures")
endfunction()

# GoogleTest and the standard library headers are precompiled once and shared
# by the test programs none of whose files include a Qt header (measured: a
# sixth of such a file's compile time). Programs with Qt headers compile
# without: a shared Qt header took longer to load than it saved, and the Qt
# macros its headers test differ between programs (QTest looks for the Qt
# libraries linked).
function(_velm4_test_pch target sources)
  foreach(src IN LISTS sources ARGN)
    get_filename_component(abs ${src} ABSOLUTE)
    if(EXISTS ${abs})
      file(STRINGS ${abs} qt REGEX "^#include <Q")
      if(qt)
        return()
      endif()
    endif()
  endforeach()
  set(host velm4_test_pch)
  if(NOT TARGET ${host})
    set(src ${CMAKE_BINARY_DIR}/${host}.cpp)
    file(CONFIGURE OUTPUT ${src} CONTENT "// the tests' precompiled headers\n")
    add_library(${host} OBJECT ${src})
    _velm4_test_setup(${host} PRIVATE "")
    target_precompile_headers(${host} PRIVATE <gtest/gtest.h> <algorithm> <atomic> <chrono> <cmath>
      <cstdlib> <cstring> <filesystem> <fstream> <functional> <map> <memory> <mutex> <string>
      <thread> <vector>)
  endif()
  target_precompile_headers(${target} REUSE_FROM ${host})
endfunction()

# Every test program runs in HOME and XDG folders of its own, made fresh for
# each process (tests/support/PrivateFolders.cpp runs before main), so no
# test touches the user's files, however it is started. A test process that
# crashes prints its stack (tests/support/CrashTrace.cpp), with the names of
# the program's own functions: they are exported for it.
function(_velm4_test_private_folders target)
  set(lib velm4_test_private_folders)
  if(NOT TARGET ${lib})
    add_library(${lib} OBJECT ${CMAKE_SOURCE_DIR}/tests/support/PrivateFolders.cpp
      ${CMAKE_SOURCE_DIR}/tests/support/CrashTrace.cpp)
    target_compile_definitions(${lib} PRIVATE VELM4_BINARY_DIR="${CMAKE_BINARY_DIR}")
    target_include_directories(${lib} PRIVATE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${lib} PRIVATE Qt6::Core)
  endif()
  target_link_libraries(${target} PRIVATE ${lib})
  set_target_properties(${target} PROPERTIES ENABLE_EXPORTS ON)
endfunction()

function(_velm4_test_discover target timeout lock)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  _velm4_test_private_folders(${target})
  # RESOURCE_LOCK: tests that share something of the machine run one at a time.
  set(locks)
  if(lock)
    set(locks RESOURCE_LOCK ${lock})
  endif()
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    PROPERTIES TIMEOUT ${timeout} ${locks})
endfunction()

# At the end of a folder: its test programs from the parts velm4_test made,
# each compiling the test files of its parts with what the parts were given.
function(_velm4_test_programs)
  get_property(programs DIRECTORY PROPERTY VELM4_TEST_PROGRAMS)
  foreach(program IN LISTS programs)
    get_property(parts DIRECTORY PROPERTY VELM4_TEST_${program}_PARTS)
    get_property(sources DIRECTORY PROPERTY VELM4_TEST_${program}_SOURCES)
    get_property(main DIRECTORY PROPERTY VELM4_TEST_${program}_MAIN)
    get_property(lock DIRECTORY PROPERTY VELM4_TEST_${program}_LOCK)
    get_property(timeout DIRECTORY PROPERTY VELM4_TEST_${program}_TIMEOUT)
    add_executable(${program} ${sources} ${main})
    _velm4_test_setup(${program} PRIVATE "${parts}")
    foreach(part IN LISTS parts)
      get_property(libs TARGET ${part} PROPERTY LINK_LIBRARIES)
      target_link_libraries(${program} PRIVATE ${libs})
      foreach(prop COMPILE_DEFINITIONS COMPILE_OPTIONS INCLUDE_DIRECTORIES)
        get_property(values TARGET ${part} PROPERTY ${prop})
        get_property(have TARGET ${program} PROPERTY ${prop})
        foreach(value IN LISTS values)
          if(NOT value IN_LIST have)
            set_property(TARGET ${program} APPEND PROPERTY ${prop} "${value}")
            list(APPEND have "${value}")
          endif()
        endforeach()
      endforeach()
      foreach(prop AUTOMOC AUTOUIC AUTORCC)
        get_property(on TARGET ${part} PROPERTY ${prop})
        if(on)
          set_target_properties(${program} PROPERTIES ${prop} ON)
        endif()
      endforeach()
    endforeach()
    _velm4_test_pch(${program} "${sources}" ${main})
    if(NOT main)
      target_link_libraries(${program} PRIVATE GTest::gtest_main)
    endif()
    _velm4_test_discover(${program} ${timeout} "${lock}")
  endforeach()
endfunction()

# velm4_bundle(NAME SOURCES ... LIBS ...): a plug-in bundle lib<NAME>.so in
# build/plugins, hidden visibility, one exported entry point.
function(velm4_bundle name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} MODULE ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS})
  set_target_properties(${name} PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY ${VELM4_PLUGIN_DIR}
    CXX_VISIBILITY_PRESET hidden
    C_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  # Static libraries linked in stay private to the bundle, so two bundles in one
  # process share no state.
  target_link_options(${name} PRIVATE -Wl,--no-undefined -Wl,-Bsymbolic -Wl,--exclude-libs,ALL)
endfunction()

# velm4_fuzzer(NAME SOURCES ... LIBS ...): a libFuzzer target (clang builds only).
function(velm4_fuzzer name)
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${F_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  set_property(GLOBAL APPEND PROPERTY VELM4_FUZZERS ${name})
endfunction()
