# The Windows build's own setup, included from the top CMakeLists.txt when cross-building with
# cmake/toolchain-mingw64.cmake: GoogleTest built from Debian's sources, and CTest running every
# test program under Wine through build-windows/wine-run.
set(ORVANTA_BENCH OFF CACHE BOOL "Build the benchmarks" FORCE)

# The headers that mingw-w64 declares only for newer Windows versions (ImmGetConversionListW's
# friends, CoInitializeEx): Windows 7 and later.
add_compile_definitions(_WIN32_WINNT=0x0601 WINVER=0x0601 UNICODE _UNICODE)

set(ORVANTA_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources (Debian's googletest package)")
if(NOT EXISTS ${ORVANTA_GOOGLETEST_SOURCE}/CMakeLists.txt)
  message(FATAL_ERROR "GoogleTest sources not found in ${ORVANTA_GOOGLETEST_SOURCE}: apt-get install googletest")
endif()
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${ORVANTA_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
foreach(library gtest gtest_main)
  if(NOT TARGET GTest::${library})
    add_library(GTest::${library} ALIAS ${library})
  endif()
endforeach()

# Tests run under Wine, in one prefix per build folder that the first test makes (see
# scripts/wine-prefix); scripts/test-windows makes it fresh for each run.
find_program(ORVANTA_WINE64 NAMES wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
if(NOT ORVANTA_WINE64)
  find_program(ORVANTA_WINE64 NAMES wine64 wine)
endif()
set(ORVANTA_WINEPREFIX ${CMAKE_BINARY_DIR}/wine-prefix CACHE PATH "The Wine prefix the tests run in")
configure_file(${CMAKE_SOURCE_DIR}/cmake/wine-run.in ${CMAKE_BINARY_DIR}/wine-run @ONLY
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine-run)

# Under Wine each test program runs once as one CTest test, its cases inside: a Wine process per
# case would cost a third of a second each, and listing the cases would start Wine at build time.
function(gtest_discover_tests target)
  cmake_parse_arguments(arg "" "TEST_PREFIX" "PROPERTIES" ${ARGN})
  add_test(NAME ${target} COMMAND ${target})
  set_tests_properties(${target} PROPERTIES TIMEOUT 300 ${arg_PROPERTIES})
endfunction()
