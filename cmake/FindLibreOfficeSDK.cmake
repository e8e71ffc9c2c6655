# Finds the LibreOffice SDK as Debian installs it (libreoffice-dev): no pkg-config file, the SDK
# under <office>/sdk, the UNO type libraries under <office>/program. The C++ headers of the office
# API are not shipped; libreoffice_sdk_generate_headers() has cppumaker write them into the build
# tree from the office's own type libraries, so they always match the office that runs.
#
#   LibreOfficeSDK_FOUND
#   LibreOfficeSDK_PROGRAM_DIR   the office's program folder (soffice, fundamentalrc, types.rdb)
#   LibreOfficeSDK::UNO          imported target: the SDK's include folder, the UNO compile
#                                definitions and the runtime libraries cppu, cppuhelper and sal
#   libreoffice_sdk_generate_headers(TARGET <name>)
#                                a target whose build generates the headers of every UNO type of the
#                                office (about 3,300 headers in 3 seconds; the service constructors
#                                need types that cppumaker's dependency walk leaves out) and adds
#                                them to the include path of whoever links <name>

set(_lo_hints /usr/lib/libreoffice /usr/local/lib/libreoffice /opt/libreoffice)
if(LibreOfficeSDK_ROOT)
  list(PREPEND _lo_hints "${LibreOfficeSDK_ROOT}")
endif()

find_path(LibreOfficeSDK_INCLUDE_DIR NAMES sal/config.h cppu/macros.hxx PATHS ${_lo_hints} PATH_SUFFIXES sdk/include
          NO_DEFAULT_PATH)
find_program(LibreOfficeSDK_CPPUMAKER NAMES cppumaker PATHS ${_lo_hints} PATH_SUFFIXES sdk/bin NO_DEFAULT_PATH)
find_path(LibreOfficeSDK_PROGRAM_DIR NAMES fundamentalrc types.rdb PATHS ${_lo_hints} PATH_SUFFIXES program
          NO_DEFAULT_PATH)
find_file(LibreOfficeSDK_OFFAPI_RDB NAMES offapi.rdb PATHS ${_lo_hints} PATH_SUFFIXES program/types NO_DEFAULT_PATH)
foreach(_lib cppu cppuhelpergcc3 sal)
  find_library(LibreOfficeSDK_${_lib}_LIBRARY NAMES uno_${_lib} PATHS ${_lo_hints} PATH_SUFFIXES sdk/lib
               NO_DEFAULT_PATH)
endforeach()

include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(LibreOfficeSDK
  REQUIRED_VARS LibreOfficeSDK_INCLUDE_DIR LibreOfficeSDK_CPPUMAKER LibreOfficeSDK_PROGRAM_DIR
                LibreOfficeSDK_OFFAPI_RDB LibreOfficeSDK_cppu_LIBRARY LibreOfficeSDK_cppuhelpergcc3_LIBRARY
                LibreOfficeSDK_sal_LIBRARY)

if(LibreOfficeSDK_FOUND AND NOT TARGET LibreOfficeSDK::UNO)
  add_library(LibreOfficeSDK::UNO INTERFACE IMPORTED)
  # The SDK's headers pick the platform's UNO bridge from these, as the SDK's own makefiles set them.
  set_target_properties(LibreOfficeSDK::UNO PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${LibreOfficeSDK_INCLUDE_DIR}"
    INTERFACE_COMPILE_DEFINITIONS "LINUX;UNX;CPPU_ENV=gcc3"
    INTERFACE_LINK_LIBRARIES
      "${LibreOfficeSDK_cppu_LIBRARY};${LibreOfficeSDK_cppuhelpergcc3_LIBRARY};${LibreOfficeSDK_sal_LIBRARY}"
    # The UNO libraries live in the office's program folder beside the private libraries they need
    # (libxmlreaderlo, libunoidllo): found there at link time and at run time.
    INTERFACE_LINK_OPTIONS
      "LINKER:-rpath-link,${LibreOfficeSDK_PROGRAM_DIR};LINKER:-rpath,${LibreOfficeSDK_PROGRAM_DIR}")
endif()

function(libreoffice_sdk_generate_headers)
  cmake_parse_arguments(ARG "" "TARGET" "" ${ARGN})
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${ARG_TARGET}_headers)
  set(stamp ${out}.stamp)
  # cppumaker wants an absolute output folder (with a relative one it fails to open its files).
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${out}
    COMMAND ${LibreOfficeSDK_CPPUMAKER} -O${out} ${LibreOfficeSDK_PROGRAM_DIR}/types.rdb
            ${LibreOfficeSDK_OFFAPI_RDB}
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${LibreOfficeSDK_PROGRAM_DIR}/types.rdb ${LibreOfficeSDK_OFFAPI_RDB}
    COMMENT "Generating the C++ headers of ${ARG_TARGET}'s UNO types with cppumaker"
    VERBATIM)
  add_custom_target(${ARG_TARGET}_generate DEPENDS ${stamp})
  add_library(${ARG_TARGET} INTERFACE)
  add_dependencies(${ARG_TARGET} ${ARG_TARGET}_generate)
  target_include_directories(${ARG_TARGET} SYSTEM INTERFACE ${out})
  target_link_libraries(${ARG_TARGET} INTERFACE LibreOfficeSDK::UNO)
endfunction()
