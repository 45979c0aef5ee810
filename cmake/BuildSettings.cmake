# The build settings: values fixed when the program is built, shared with the vendor's
# installer-information service. A build whose service base address is the development default
# (empty or https://localhost:<dev port>) is a development build: every value left empty is
# replaced by a development value generated in ${CMAKE_BINARY_DIR} (never committed), so a fresh
# clone builds with no manual step. Any other base address makes a vendor build, which never gets a
# development value: an unset key pair, key material or installer trust file, or any of these files
# taken from the build folder, stops the configure run naming the variable; an unset TLS CA means
# the system's store (see the README).
#
# Defines:
#   quarnel_settings       the constants of settings/BuildSettings.h (public values only)
#   quarnel_dev_settings   for tests and development tools only, never for the product: the compile
#                          definitions QUARNEL_SESSION_KEY_PAIR_FILE (path of the private-key blob
#                          text) and QUARNEL_OPENSSL_EXECUTABLE
#   QUARNEL_DEVELOPMENT_BUILD   true for a development build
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
# The development certificates are made at configure time, as their CA is compiled in.
set(QUARNEL_DEV_CERTIFICATE_DIR "${CMAKE_BINARY_DIR}/dev-certificates")
set(QUARNEL_TLS_CA_FILE "" CACHE FILEPATH
  "PEM CA certificates trusted for HTTPS, compiled in as the only trust store; empty: the development CA in a development build, else the system's store")
set(QUARNEL_INSTALLER_TRUST_FILE "" CACHE FILEPATH
  "PEM certificates that installer signatures must chain to, compiled in; empty: the development code-signing root in a development build")

find_program(QUARNEL_OPENSSL_EXECUTABLE openssl REQUIRED)

set(_settings_dir "${CMAKE_BINARY_DIR}/settings")

set(QUARNEL_SERVICE_BASE_ADDRESS_VALUE "${QUARNEL_SERVICE_BASE_ADDRESS}")
set(_dev_base_address "https://localhost:${QUARNEL_DEV_SERVICE_PORT}")
if(QUARNEL_SERVICE_BASE_ADDRESS_VALUE STREQUAL "")
  set(QUARNEL_SERVICE_BASE_ADDRESS_VALUE "${_dev_base_address}")
endif()
if(QUARNEL_SERVICE_BASE_ADDRESS_VALUE STREQUAL _dev_base_address)
  set(QUARNEL_DEVELOPMENT_BUILD TRUE)
  set(_vendor_build_dir "")
else()
  set(QUARNEL_DEVELOPMENT_BUILD FALSE)
  set(_vendor_build_dir "${CMAKE_BINARY_DIR}")
endif()

# Development tools: the development service (which the tests play the vendor's service with), its
# certificates, the dialog preview and the benchmark.
if(QUARNEL_DEVELOPMENT_BUILD OR QUARNEL_BUILD_TESTS)
  set(_dev_tools_default ON)
else()
  set(_dev_tools_default OFF)
endif()
option(QUARNEL_BUILD_DEV_TOOLS
  "Build the development service, its certificates, the dialog preview and the benchmark"
  ${_dev_tools_default})
if(QUARNEL_BUILD_TESTS AND NOT QUARNEL_BUILD_DEV_TOOLS)
  message(FATAL_ERROR "QUARNEL_BUILD_TESTS needs QUARNEL_BUILD_DEV_TOOLS (the tests run the "
    "development service)")
endif()
if(QUARNEL_DEVELOPMENT_BUILD OR QUARNEL_BUILD_DEV_TOOLS)
  quarnel_generate_dev_certificates("${QUARNEL_DEV_CERTIFICATE_DIR}" "${QUARNEL_OPENSSL_EXECUTABLE}")
  include(DevSigningMaterial)
  quarnel_generate_dev_signing_material("${QUARNEL_DEV_CERTIFICATE_DIR}" "${QUARNEL_OPENSSL_EXECUTABLE}")
endif()

set(QUARNEL_TLS_CA_PATH "${QUARNEL_TLS_CA_FILE}")
if(QUARNEL_TLS_CA_PATH STREQUAL "" AND QUARNEL_DEVELOPMENT_BUILD)
  set(QUARNEL_TLS_CA_PATH "${QUARNEL_DEV_CERTIFICATE_DIR}/dev-ca.pem")
endif()

# A development build trusts the development code-signing root for installers.
set(QUARNEL_INSTALLER_TRUST_PATH "${QUARNEL_INSTALLER_TRUST_FILE}")
if(QUARNEL_INSTALLER_TRUST_PATH STREQUAL "" AND QUARNEL_DEVELOPMENT_BUILD)
  set(QUARNEL_INSTALLER_TRUST_PATH "${QUARNEL_DEV_CERTIFICATE_DIR}/code-signing-root.pem")
endif()

set(QUARNEL_SESSION_KEY_PAIR_PATH "${QUARNEL_SESSION_KEY_PAIR_FILE}")
if(QUARNEL_SESSION_KEY_PAIR_PATH STREQUAL "" AND QUARNEL_DEVELOPMENT_BUILD)
  set(QUARNEL_SESSION_KEY_PAIR_PATH "${_settings_dir}/session-key-pair.txt")
  quarnel_generate_dev_key_pair("${QUARNEL_SESSION_KEY_PAIR_PATH}"
    "${QUARNEL_DEV_SESSION_KEY_BITS}" "${QUARNEL_OPENSSL_EXECUTABLE}")
endif()
if(NOT QUARNEL_SESSION_KEY_PAIR_PATH STREQUAL "")
  get_filename_component(QUARNEL_SESSION_KEY_PAIR_PATH "${QUARNEL_SESSION_KEY_PAIR_PATH}" ABSOLUTE)
endif()

set(QUARNEL_SESSION_KEY_MATERIAL_VALUE "${QUARNEL_SESSION_KEY_MATERIAL}")
if(QUARNEL_SESSION_KEY_MATERIAL_VALUE STREQUAL "" AND QUARNEL_DEVELOPMENT_BUILD)
  set(_material_file "${_settings_dir}/session-key-material.txt")
  quarnel_generate_dev_key_material("${_material_file}" "${QUARNEL_OPENSSL_EXECUTABLE}")
  file(READ "${_material_file}" QUARNEL_SESSION_KEY_MATERIAL_VALUE)
  string(STRIP "${QUARNEL_SESSION_KEY_MATERIAL_VALUE}" QUARNEL_SESSION_KEY_MATERIAL_VALUE)
endif()

# Editing a settings file configures again.
foreach(_file IN ITEMS "${QUARNEL_SESSION_KEY_PAIR_PATH}" "${QUARNEL_TLS_CA_PATH}"
                       "${QUARNEL_INSTALLER_TRUST_PATH}")
  if(EXISTS "${_file}")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_file}")
  endif()
endforeach()

quarnel_write_build_settings("${_settings_dir}/BuildSettings.cpp"
  BASE_ADDRESS "${QUARNEL_SERVICE_BASE_ADDRESS_VALUE}"
  KEY_PAIR_FILE "${QUARNEL_SESSION_KEY_PAIR_PATH}"
  KEY_MATERIAL "${QUARNEL_SESSION_KEY_MATERIAL_VALUE}"
  TLS_CA_FILE "${QUARNEL_TLS_CA_PATH}"
  TRUST_FILE "${QUARNEL_INSTALLER_TRUST_PATH}"
  OPENSSL "${QUARNEL_OPENSSL_EXECUTABLE}"
  VENDOR_BUILD_DIR "${_vendor_build_dir}")

quarnel_library(quarnel_settings
  SOURCES "${PROJECT_SOURCE_DIR}/src/settings/BuildSettings.h" "${_settings_dir}/BuildSettings.cpp")

add_library(quarnel_dev_settings INTERFACE)
target_compile_definitions(quarnel_dev_settings INTERFACE
  "QUARNEL_SESSION_KEY_PAIR_FILE=\"${QUARNEL_SESSION_KEY_PAIR_PATH}\""
  "QUARNEL_OPENSSL_EXECUTABLE=\"${QUARNEL_OPENSSL_EXECUTABLE}\"")
