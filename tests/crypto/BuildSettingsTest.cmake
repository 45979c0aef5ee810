# Runs the build-settings generator as a vendor would set it up, and with bad values.
#   cmake -DGENERATOR_SCRIPT=… -DOPENSSL=… -DWORK_DIR=… -P BuildSettingsTest.cmake

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
include("${GENERATOR_SCRIPT}")

# Stops with `message` unless the if() condition written in `condition` holds.
function(check condition message)
  cmake_language(EVAL CODE "if(${condition})\nset(holds TRUE)\nelse()\nset(holds FALSE)\nendif()")
  if(NOT holds)
    message(FATAL_ERROR "FAILED: ${message}")
  endif()
endfunction()

# A vendor's own values: a 2048-bit key pair, its own material and trust anchors.
set(key_file "${WORK_DIR}/vendor-key.txt")
quarnel_generate_dev_key_pair("${key_file}" 2048 "${OPENSSL}")
execute_process(COMMAND "${OPENSSL}" req -x509 -newkey rsa:2048 -nodes -subj /CN=Vendor
  -keyout "${WORK_DIR}/root.key" -out "${WORK_DIR}/root.pem" -days 1
  RESULT_VARIABLE result ERROR_QUIET)
check("result EQUAL 0" "making a trust anchor")
file(READ "${key_file}" key_text)
# A key file broken into lines like `base64` writes it.
string(REGEX REPLACE "(................................................................)" "\\1\n"
  folded_text "${key_text}")
file(WRITE "${WORK_DIR}/vendor-key-folded.txt" "${folded_text}\n")

function(expect_contains text piece what)
  string(FIND "${text}" "${piece}" at)
  check("NOT at EQUAL -1" "${what}: '${piece}' is missing")
endfunction()

set(vendor_args
  BASE_ADDRESS "https://updates.vendor.test:4443/installers"
  KEY_MATERIAL "00112233445566778899aabbccddeeff" TLS_CA_FILE "${WORK_DIR}/root.pem"
  TRUST_FILE "${WORK_DIR}/root.pem" OPENSSL "${OPENSSL}")
file(READ "${WORK_DIR}/root.pem" root_hex HEX)
string(SUBSTRING "${root_hex}" 0 4 first_bytes)
foreach(file vendor-key.txt vendor-key-folded.txt)
  quarnel_write_build_settings("${WORK_DIR}/${file}.cpp" KEY_PAIR_FILE "${WORK_DIR}/${file}"
    ${vendor_args})
  file(READ "${WORK_DIR}/${file}.cpp" generated)
  expect_contains("${generated}"
    "ServiceBaseAddress[] = u\"https://updates.vendor.test:4443/installers\";" "${file}")
  expect_contains("${generated}"
    "SessionKeyMaterial[] = \"00112233445566778899aabbccddeeff\";" "${file}")
  expect_contains("${generated}" "TlsCaCertificates[] = {'\\x2d','\\x2d'," "${file}")
  check("first_bytes STREQUAL 2d2d" "the trust file is PEM")
  expect_contains("${generated}" "InstallerTrustAnchors[] = {'\\x2d','\\x2d'," "${file}")
  expect_contains("${generated}" "'\\x0a',0};" "${file}")
  string(REGEX MATCH "SessionPublicKey\\[\\] = u\"([^\"]*)\"" public_line "${generated}")
  list(APPEND public_keys "${CMAKE_MATCH_1}")
  string(SUBSTRING "${key_text}" 400 64 private_piece)
  string(FIND "${generated}" "${private_piece}" private_at)
  check("private_at EQUAL -1" "private key text in ${file}")
endforeach()
list(GET public_keys 0 public_key)
list(GET public_keys 1 public_key_folded)
check("public_key STREQUAL public_key_folded" "the same public key from one-line and folded text")
string(LENGTH "${public_key}" public_length)
check("public_length EQUAL 368" "public-key blob text of a 2048-bit key (276 bytes)")

# Bad values stop the configure run with a message naming the setting.
set(cases
  "QUARNEL_SERVICE_BASE_ADDRESS|-DBASE_ADDRESS=http://updates.vendor.test"
  "QUARNEL_SERVICE_BASE_ADDRESS|-DBASE_ADDRESS=https://updates.vendor.test/"
  "QUARNEL_SERVICE_BASE_ADDRESS|-DBASE_ADDRESS=https://updates.vendor.test/a\"b"
  "QUARNEL_SESSION_KEY_MATERIAL|-DKEY_MATERIAL=00112233445566778899AABBCCDDEEFF"
  "QUARNEL_SESSION_KEY_MATERIAL|-DKEY_MATERIAL=0011223344556677"
  "QUARNEL_SESSION_KEY_PAIR_FILE|-DKEY_PAIR_FILE=${WORK_DIR}/missing.txt"
  "QUARNEL_SESSION_KEY_PAIR_FILE|-DKEY_PAIR_FILE=${WORK_DIR}/garbage.txt"
  "QUARNEL_SESSION_KEY_PAIR_FILE|-DKEY_PAIR_FILE=${WORK_DIR}/root.pem"
  "QUARNEL_TLS_CA_FILE|-DTLS_CA_FILE=${WORK_DIR}/missing-ca.pem"
  "QUARNEL_TLS_CA_FILE|-DTLS_CA_FILE=${key_file}"
  "QUARNEL_INSTALLER_TRUST_FILE|-DTRUST_FILE=${key_file}")
file(WRITE "${WORK_DIR}/garbage.txt" "AAAABBBBCCCC\n")
set(good -DOUTPUT=${WORK_DIR}/bad.cpp -DBASE_ADDRESS=https://updates.vendor.test
  -DKEY_PAIR_FILE=${key_file} -DKEY_MATERIAL=00112233445566778899aabbccddeeff
  -DTLS_CA_FILE= -DTRUST_FILE= -DOPENSSL=${OPENSSL})
execute_process(COMMAND "${CMAKE_COMMAND}" ${good} -P "${GENERATOR_SCRIPT}" RESULT_VARIABLE result)
check("result EQUAL 0" "the good values as a script")
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 setting)
  list(GET case 1 bad)
  execute_process(COMMAND "${CMAKE_COMMAND}" ${good} "${bad}" -P "${GENERATOR_SCRIPT}"
    RESULT_VARIABLE result ERROR_VARIABLE errors OUTPUT_QUIET)
  check("NOT result EQUAL 0" "${bad} refused")
  string(FIND "${errors}" "${setting}" named)
  check("NOT named EQUAL -1" "${bad} reported as ${setting}: ${errors}")
endforeach()
# A vendor build gets no development value: unset values and files from the build folder stop it
# naming the setting; an unset TLS CA is the system's store.
set(vendor -DVENDOR_BUILD_DIR=${WORK_DIR}/build -DTRUST_FILE=${WORK_DIR}/root.pem)
file(MAKE_DIRECTORY "${WORK_DIR}/build")
file(COPY_FILE "${WORK_DIR}/root.pem" "${WORK_DIR}/build/dev-ca.pem")
execute_process(COMMAND "${CMAKE_COMMAND}" ${good} ${vendor} -P "${GENERATOR_SCRIPT}"
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
check("result EQUAL 0" "a complete vendor build: ${output}")
expect_contains("${output}" "QUARNEL_TLS_CA_FILE is empty: HTTPS trusts the system's" "vendor")
set(vendor_cases
  "QUARNEL_SESSION_KEY_PAIR_FILE|-DKEY_PAIR_FILE="
  "QUARNEL_SESSION_KEY_MATERIAL|-DKEY_MATERIAL="
  "QUARNEL_INSTALLER_TRUST_FILE|-DTRUST_FILE="
  "QUARNEL_INSTALLER_TRUST_FILE|-DTRUST_FILE=${WORK_DIR}/build/dev-ca.pem"
  "QUARNEL_TLS_CA_FILE|-DTLS_CA_FILE=${WORK_DIR}/build/dev-ca.pem")
foreach(case IN LISTS vendor_cases)
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 setting)
  list(GET case 1 bad)
  execute_process(COMMAND "${CMAKE_COMMAND}" ${good} ${vendor} "${bad}" -P "${GENERATOR_SCRIPT}"
    RESULT_VARIABLE result ERROR_VARIABLE errors OUTPUT_QUIET)
  check("NOT result EQUAL 0" "vendor build with ${bad} refused")
  string(FIND "${errors}" "${setting}" named)
  check("NOT named EQUAL -1" "vendor build with ${bad} reported as ${setting}: ${errors}")
endforeach()

message(STATUS "build settings: all checks passed")
