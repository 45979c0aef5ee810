# Configures the whole project as the README's vendor example does, with tests off: the run
# succeeds, says that HTTPS trusts the system's store, and sets up no development tool and no
# development value.
#   cmake -DSOURCE_DIR=… -DGENERATOR_SCRIPT=… -DOPENSSL=… -DWORK_DIR=… -P VendorConfigureTest.cmake

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}/secure")
include("${GENERATOR_SCRIPT}")

quarnel_generate_dev_key_pair("${WORK_DIR}/secure/session-key-pair.txt" 1024 "${OPENSSL}")
execute_process(COMMAND "${OPENSSL}" req -x509 -newkey rsa:2048 -nodes -subj /CN=Vendor
  -keyout "${WORK_DIR}/secure/root.key" -out "${WORK_DIR}/secure/code-signing-roots.pem" -days 1
  RESULT_VARIABLE result ERROR_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "FAILED: making a trust anchor")
endif()

set(build "${WORK_DIR}/build")
execute_process(
  COMMAND "${CMAKE_COMMAND}" -S "${SOURCE_DIR}" -B "${build}" -G Ninja
          -DCMAKE_BUILD_TYPE=Release -DQUARNEL_BUILD_TESTS=OFF
          -DQUARNEL_SERVICE_BASE_ADDRESS=https://installers.example.com
          -DQUARNEL_SESSION_KEY_PAIR_FILE=${WORK_DIR}/secure/session-key-pair.txt
          -DQUARNEL_SESSION_KEY_MATERIAL=00112233445566778899aabbccddeeff
          -DQUARNEL_TLS_CA_FILE= -DQUARNEL_INSTALLER_TRUST_FILE=${WORK_DIR}/secure/code-signing-roots.pem
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "FAILED: the vendor example does not configure:\n${output}")
endif()
string(FIND "${output}" "QUARNEL_TLS_CA_FILE is empty: HTTPS trusts the system's" said)
if(said EQUAL -1)
  message(FATAL_ERROR "FAILED: no word that HTTPS trusts the system's store:\n${output}")
endif()
file(READ "${build}/build.ninja" rules)
foreach(target quarnel-devservice quarnel_preview download_benchmark)
  string(FIND "${rules}" "${target}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "FAILED: a vendor build without tests builds ${target}")
  endif()
endforeach()
foreach(made dev-certificates settings/session-key-pair.txt settings/session-key-material.txt)
  if(EXISTS "${build}/${made}")
    message(FATAL_ERROR "FAILED: a vendor build made the development value ${made}")
  endif()
endforeach()
file(REMOVE_RECURSE "${WORK_DIR}")
message(STATUS "vendor configure: all checks passed")
