# The build settings: values fixed when the program is built, shared with the vendor's
# installer-information service. A plain build is the development build: every value left empty is
# replaced by a development value generated in ${CMAKE_BINARY_DIR}/settings (never committed), so a
# fresh clone builds with no manual step. A vendor sets all of them with -D (see the README).
#
# Defines:
#   quarnel_settings       the constants of settings/BuildSettings.h (public values only)
#   quarnel_dev_settings   for tests and development tools only, never for the product: the compile
#                          definitions QUARNEL_SESSION_KEY_PAIR_FILE (path of the private-key blob
#                          text) and QUARNEL_OPENSSL_EXECUTABLE
#   QUARNEL_SESSION_KEY_PAIR_PATH, QUARNEL_SESSION_KEY_MATERIAL_VALUE, QUARNEL_SERVICE_BASE_ADDRESS_VALUE,
#   QUARNEL_OPENSSL_EXECUTABLE   the values in use, for the CMake code of tests and tools

include(BuildSettingsGenerator)

set(QUARNEL_DEV_SERVICE_PORT "8443" CACHE STRING
  "Port of the development service on loopback; used by the default service base address")
set(QUARNEL_DEV_SESSION_KEY_BITS "1024" CACHE STRING
  "Modulus size of the generated development session key pair")
set(QUARNEL_SERVICE_BASE_ADDRESS "" CACHE STRING
  "Scheme, host and port of the installer-information service (empty: https://localhost:<dev port>)")
set(QUARNEL_SESSION_KEY_PAIR_FILE "" CACHE FILEPATH
  "File with the Base64 text of the service's RSA private-key blob (MSBLOB); empty: generated")
set(QUARNEL_SESSION_KEY_MATERIAL "" CACHE STRING
  "32 lower-case hexadecimal characters shared with the service; empty: generated")
# The development certificates are made at configure time, as their CA is compiled in; set the
# variable empty for the system's store.
set(QUARNEL_DEV_CERTIFICATE_DIR "${CMAKE_BINARY_DIR}/dev-certificates")
set(QUARNEL_TLS_CA_FILE "${QUARNEL_DEV_CERTIFICATE_DIR}/dev-ca.pem" CACHE FILEPATH
  "PEM CA certificates trusted for HTTPS, compiled in as the only trust store; empty: the system's")
set(QUARNEL_INSTALLER_TRUST_FILE "" CACHE FILEPATH
  "PEM certificates that installer signatures must chain to, compiled in; empty: none")

find_program(QUARNEL_OPENSSL_EXECUTABLE openssl REQUIRED)
quarnel_generate_dev_certificates("${QUARNEL_DEV_CERTIFICATE_DIR}" "${QUARNEL_OPENSSL_EXECUTABLE}")

set(_settings_dir "${CMAKE_BINARY_DIR}/settings")

set(QUARNEL_SERVICE_BASE_ADDRESS_VALUE "${QUARNEL_SERVICE_BASE_ADDRESS}")
if(QUARNEL_SERVICE_BASE_ADDRESS_VALUE STREQUAL "")
  set(QUARNEL_SERVICE_BASE_ADDRESS_VALUE "https://localhost:${QUARNEL_DEV_SERVICE_PORT}")
endif()

set(QUARNEL_SESSION_KEY_PAIR_PATH "${QUARNEL_SESSION_KEY_PAIR_FILE}")
if(QUARNEL_SESSION_KEY_PAIR_PATH STREQUAL "")
  set(QUARNEL_SESSION_KEY_PAIR_PATH "${_settings_dir}/session-key-pair.txt")
  quarnel_generate_dev_key_pair("${QUARNEL_SESSION_KEY_PAIR_PATH}"
    "${QUARNEL_DEV_SESSION_KEY_BITS}" "${QUARNEL_OPENSSL_EXECUTABLE}")
endif()
get_filename_component(QUARNEL_SESSION_KEY_PAIR_PATH "${QUARNEL_SESSION_KEY_PAIR_PATH}" ABSOLUTE)

set(QUARNEL_SESSION_KEY_MATERIAL_VALUE "${QUARNEL_SESSION_KEY_MATERIAL}")
if(QUARNEL_SESSION_KEY_MATERIAL_VALUE STREQUAL "")
  set(_material_file "${_settings_dir}/session-key-material.txt")
  quarnel_generate_dev_key_material("${_material_file}" "${QUARNEL_OPENSSL_EXECUTABLE}")
  file(READ "${_material_file}" QUARNEL_SESSION_KEY_MATERIAL_VALUE)
  string(STRIP "${QUARNEL_SESSION_KEY_MATERIAL_VALUE}" QUARNEL_SESSION_KEY_MATERIAL_VALUE)
endif()

# Editing a settings file configures again.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${QUARNEL_SESSION_KEY_PAIR_PATH}")
foreach(_file IN ITEMS "${QUARNEL_TLS_CA_FILE}" "${QUARNEL_INSTALLER_TRUST_FILE}")
  if(NOT _file STREQUAL "")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_file}")
  endif()
endforeach()

quarnel_write_build_settings("${_settings_dir}/BuildSettings.cpp"
  BASE_ADDRESS "${QUARNEL_SERVICE_BASE_ADDRESS_VALUE}"
  KEY_PAIR_FILE "${QUARNEL_SESSION_KEY_PAIR_PATH}"
  KEY_MATERIAL "${QUARNEL_SESSION_KEY_MATERIAL_VALUE}"
  TLS_CA_FILE "${QUARNEL_TLS_CA_FILE}"
  TRUST_FILE "${QUARNEL_INSTALLER_TRUST_FILE}"
  OPENSSL "${QUARNEL_OPENSSL_EXECUTABLE}")

quarnel_library(quarnel_settings
  SOURCES "${PROJECT_SOURCE_DIR}/src/settings/BuildSettings.h" "${_settings_dir}/BuildSettings.cpp")

add_library(quarnel_dev_settings INTERFACE)
target_compile_definitions(quarnel_dev_settings INTERFACE
  "QUARNEL_SESSION_KEY_PAIR_FILE=\"${QUARNEL_SESSION_KEY_PAIR_PATH}\""
  "QUARNEL_OPENSSL_EXECUTABLE=\"${QUARNEL_OPENSSL_EXECUTABLE}\"")
