# Turns the build settings into the generated source of `quarnel_settings`, and makes the
# development values of a plain build. Used by BuildSettings.cmake at configure time; also runs as a
# script so the build settings can be checked without configuring the whole project:
#   cmake -DOUTPUT=<file.cpp> -DBASE_ADDRESS=… -DKEY_PAIR_FILE=… -DKEY_MATERIAL=… -DTLS_CA_FILE=…
#         -DTRUST_FILE=… -DOPENSSL=<openssl executable> [-DVENDOR_BUILD_DIR=<build folder>]
#         -P BuildSettingsGenerator.cmake
# Every bad value stops with a message that names the setting.

set(_QUARNEL_SETTINGS_TEMPLATE "${CMAKE_CURRENT_LIST_DIR}/../src/settings/BuildSettings.cpp.in")

# Runs the pipeline of openssl commands given as COMMAND lists; stops with `what` on any failure.
# OUTPUT_FILE or OUTPUT_VARIABLE take the last command's standard output.
function(_quarnel_openssl_pipeline what)
  cmake_parse_arguments(ARG "" "OUTPUT_FILE;OUTPUT_VARIABLE" "" ${ARGN})
  set(output_options)
  if(ARG_OUTPUT_FILE)
    list(APPEND output_options OUTPUT_FILE "${ARG_OUTPUT_FILE}")
  else()
    list(APPEND output_options OUTPUT_VARIABLE output OUTPUT_STRIP_TRAILING_WHITESPACE)
  endif()
  execute_process(${ARG_UNPARSED_ARGUMENTS} ${output_options}
    RESULTS_VARIABLE results ERROR_VARIABLE errors)
  foreach(result IN LISTS results)
    if(NOT result STREQUAL "0")
      message(FATAL_ERROR "${what} failed (openssl: ${result}):\n${errors}")
    endif()
  endforeach()
  if(ARG_OUTPUT_VARIABLE)
    set(${ARG_OUTPUT_VARIABLE} "${output}" PARENT_SCOPE)
  endif()
endfunction()

# Writes a new RSA key pair of `bits` bits to `path` as the one-line Base64 text of its private-key
# blob (MSBLOB), readable by the owner only. An existing file is kept.
function(quarnel_generate_dev_key_pair path bits openssl)
  if(EXISTS "${path}")
    return()
  endif()
  get_filename_component(folder "${path}" DIRECTORY)
  file(MAKE_DIRECTORY "${folder}")
  _quarnel_openssl_pipeline("Generating the development session key pair"
    COMMAND "${openssl}" genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:${bits}
    COMMAND "${openssl}" rsa -outform MSBLOB
    COMMAND "${openssl}" base64 -A
    OUTPUT_FILE "${path}.partial")
  file(CHMOD "${path}.partial" PERMISSIONS OWNER_READ OWNER_WRITE)
  file(RENAME "${path}.partial" "${path}")
endfunction()

# Makes the development certificates (tools/make-dev-certificates.sh) in `folder` unless its CA is
# there already: the development CA, a server certificate from it, and a second CA with a server
# certificate of its own for tests of a refused peer.
function(quarnel_generate_dev_certificates folder openssl)
  if(EXISTS "${folder}/dev-ca.pem")
    return()
  endif()
  execute_process(
    COMMAND sh "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../tools/make-dev-certificates.sh" "${folder}"
            "${openssl}"
    RESULT_VARIABLE result ERROR_VARIABLE errors)
  if(NOT result STREQUAL "0")
    message(FATAL_ERROR "Making the development certificates failed (${result}):\n${errors}")
  endif()
endfunction()

# Writes 32 random lower-case hexadecimal characters to `path`, readable by the owner only. An
# existing file is kept.
function(quarnel_generate_dev_key_material path openssl)
  if(EXISTS "${path}")
    return()
  endif()
  _quarnel_openssl_pipeline("Generating the development session key material"
    COMMAND "${openssl}" rand -hex 16 OUTPUT_VARIABLE material)
  get_filename_component(folder "${path}" DIRECTORY)
  file(MAKE_DIRECTORY "${folder}")
  file(WRITE "${path}.partial" "${material}\n")
  file(CHMOD "${path}.partial" PERMISSIONS OWNER_READ OWNER_WRITE)
  file(RENAME "${path}.partial" "${path}")
endfunction()

# The public half of the key pair in the private-key blob text at `path`, as the Base64 text of its
# public-key blob (MSBLOB). The text may be on one line or broken into lines.
function(quarnel_public_key_of out path openssl)
  if(NOT EXISTS "${path}")
    message(FATAL_ERROR "QUARNEL_SESSION_KEY_PAIR_FILE: no such file: ${path}")
  endif()
  file(READ "${path}" text)
  string(STRIP "${text}" text)
  string(REGEX REPLACE "[ \t\r\n]" "" joined "${text}")
  if(NOT joined MATCHES "^[A-Za-z0-9+/]+=?=?$")
    message(FATAL_ERROR
      "QUARNEL_SESSION_KEY_PAIR_FILE: ${path} does not hold Base64 text of a private-key blob")
  endif()
  set(one_line "")
  if(joined STREQUAL text)
    set(one_line -A)
  endif()
  _quarnel_openssl_pipeline(
    "QUARNEL_SESSION_KEY_PAIR_FILE: reading the private-key blob in ${path}"
    COMMAND "${openssl}" base64 -d ${one_line} -in "${path}"
    COMMAND "${openssl}" rsa -inform MSBLOB -pubout -outform MSBLOB
    COMMAND "${openssl}" base64 -A
    OUTPUT_VARIABLE public_key)
  if(public_key STREQUAL "")
    message(FATAL_ERROR "QUARNEL_SESSION_KEY_PAIR_FILE: ${path} holds no RSA key pair")
  endif()
  set(${out} "${public_key}" PARENT_SCOPE)
endfunction()

# `value` as the body of a C++ string literal; stops on characters that have no place in a setting.
function(_quarnel_string_literal out setting value)
  if(value MATCHES "[\t\r\n]")
    message(FATAL_ERROR "${setting}: tabs and line breaks are not allowed: '${value}'")
  endif()
  string(REPLACE "\\" "\\\\" value "${value}")
  string(REPLACE "\"" "\\\"" value "${value}")
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

# The bytes of the file at `path` as a C++ initializer list ending in a zero byte.
function(_quarnel_byte_initializer out path)
  file(READ "${path}" hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
  set(${out} "${bytes}0" PARENT_SCOPE)
endfunction()

# The PEM certificates in the file at `path` as a C++ initializer list ending in a zero byte; only
# the zero byte when `path` is empty. Stops naming `setting` when the file is missing or holds no
# PEM certificate.
function(_quarnel_pem_initializer out setting path)
  if("${path}" STREQUAL "")
    set(${out} 0 PARENT_SCOPE)
    return()
  endif()
  if(NOT EXISTS "${path}" OR IS_DIRECTORY "${path}")
    message(FATAL_ERROR "${setting}: no such file: ${path}")
  endif()
  file(STRINGS "${path}" certificates REGEX "^-----BEGIN CERTIFICATE-----")
  if(certificates STREQUAL "")
    message(FATAL_ERROR "${setting}: ${path} holds no PEM certificate")
  endif()
  _quarnel_byte_initializer(bytes "${path}")
  set(${out} "${bytes}" PARENT_SCOPE)
endfunction()

# The rule of a vendor build, whose development values are made in `build_dir`: the key pair, key
# material and installer trust file must be set and no file may come from `build_dir`. Stops
# naming the first setting that breaks it; says once that an empty TLS CA means the system's store.
function(_quarnel_check_vendor_settings build_dir key_pair material tls_ca trust)
  set(why "a vendor build (QUARNEL_SERVICE_BASE_ADDRESS other than the development default) gets no "
    "development value")
  foreach(pair IN ITEMS "QUARNEL_SESSION_KEY_PAIR_FILE|${key_pair}"
                        "QUARNEL_SESSION_KEY_MATERIAL|${material}"
                        "QUARNEL_INSTALLER_TRUST_FILE|${trust}"
                        "QUARNEL_TLS_CA_FILE|${tls_ca}")
    string(REPLACE "|" ";" pair "${pair}")
    list(GET pair 0 setting)
    list(LENGTH pair length)
    set(value "")
    if(length GREATER 1)
      list(GET pair 1 value)
    endif()
    if(value STREQUAL "" AND NOT setting STREQUAL "QUARNEL_TLS_CA_FILE")
      message(FATAL_ERROR "${setting} must be set: " ${why})
    endif()
    if(NOT setting STREQUAL "QUARNEL_SESSION_KEY_MATERIAL" AND NOT value STREQUAL "")
      cmake_path(IS_PREFIX build_dir "${value}" NORMALIZE inside)
      if(inside)
        message(FATAL_ERROR "${setting}: ${value} lies in the build folder, where development "
          "values are made; " ${why})
      endif()
    endif()
  endforeach()
  if(tls_ca STREQUAL "")
    message(STATUS "QUARNEL_TLS_CA_FILE is empty: HTTPS trusts the system's certificate store")
  endif()
endfunction()

# Checks every setting and writes the source that defines the constants of settings/BuildSettings.h.
# With VENDOR_BUILD_DIR, the rule of a vendor build applies too.
function(quarnel_write_build_settings output)
  cmake_parse_arguments(ARG ""
    "BASE_ADDRESS;KEY_PAIR_FILE;KEY_MATERIAL;TLS_CA_FILE;TRUST_FILE;OPENSSL;VENDOR_BUILD_DIR" ""
    ${ARGN})
  if(NOT "${ARG_VENDOR_BUILD_DIR}" STREQUAL "")
    _quarnel_check_vendor_settings("${ARG_VENDOR_BUILD_DIR}" "${ARG_KEY_PAIR_FILE}"
      "${ARG_KEY_MATERIAL}" "${ARG_TLS_CA_FILE}" "${ARG_TRUST_FILE}")
  endif()

  if(NOT "${ARG_BASE_ADDRESS}" MATCHES "^https://[^/?#\" \t]+(/[^?#\" \t]*[^/?#\" \t])?$")
    message(FATAL_ERROR "QUARNEL_SERVICE_BASE_ADDRESS: expected https://host[:port] without a "
      "trailing \"/\", got '${ARG_BASE_ADDRESS}'")
  endif()
  _quarnel_string_literal(QUARNEL_GEN_BASE_ADDRESS QUARNEL_SERVICE_BASE_ADDRESS "${ARG_BASE_ADDRESS}")

  quarnel_public_key_of(QUARNEL_GEN_SESSION_PUBLIC_KEY "${ARG_KEY_PAIR_FILE}" "${ARG_OPENSSL}")

  if(NOT "${ARG_KEY_MATERIAL}" MATCHES "^[0-9a-f]+$")
    message(FATAL_ERROR "QUARNEL_SESSION_KEY_MATERIAL: expected 32 lower-case hexadecimal "
      "characters")
  endif()
  string(LENGTH "${ARG_KEY_MATERIAL}" length)
  if(NOT length EQUAL 32)
    message(FATAL_ERROR "QUARNEL_SESSION_KEY_MATERIAL: expected 32 lower-case hexadecimal "
      "characters, got ${length}")
  endif()
  set(QUARNEL_GEN_SESSION_KEY_MATERIAL "${ARG_KEY_MATERIAL}")

  _quarnel_pem_initializer(QUARNEL_GEN_TLS_CA_CERTIFICATES QUARNEL_TLS_CA_FILE "${ARG_TLS_CA_FILE}")
  _quarnel_pem_initializer(QUARNEL_GEN_TRUST_ANCHORS QUARNEL_INSTALLER_TRUST_FILE "${ARG_TRUST_FILE}")

  configure_file("${_QUARNEL_SETTINGS_TEMPLATE}" "${output}" @ONLY)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  quarnel_write_build_settings("${OUTPUT}"
    BASE_ADDRESS "${BASE_ADDRESS}" KEY_PAIR_FILE "${KEY_PAIR_FILE}" KEY_MATERIAL "${KEY_MATERIAL}"
    TLS_CA_FILE "${TLS_CA_FILE}" TRUST_FILE "${TRUST_FILE}" OPENSSL "${OPENSSL}"
    VENDOR_BUILD_DIR "${VENDOR_BUILD_DIR}")
endif()
