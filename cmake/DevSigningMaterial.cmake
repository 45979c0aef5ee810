# The development material for installer signatures (tools/make-dev-signing-certificates.sh): the
# code-signing root a plain build compiles in as its trust anchor, a code-signing certificate and a
# time-stamping authority under it. Made at configure time, because the root's text is compiled in
# by the build settings; kept as long as all of it is there.

set(_QUARNEL_DEV_SIGNING_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/../tools/make-dev-signing-certificates.sh")

# Makes the material in `folder` with `openssl` unless every file is already there.
function(quarnel_generate_dev_signing_material folder openssl)
  set(complete TRUE)
  foreach(name code-signing-root.pem code-signing-root.key code-signing.pem code-signing.key tsa.pem tsa.key)
    if(NOT EXISTS "${folder}/${name}")
      set(complete FALSE)
    endif()
  endforeach()
  if(complete)
    return()
  endif()
  execute_process(COMMAND sh "${_QUARNEL_DEV_SIGNING_SCRIPT}" "${folder}" "${openssl}"
    RESULT_VARIABLE result ERROR_VARIABLE errors)
  if(NOT result STREQUAL "0")
    message(FATAL_ERROR "Making the development code-signing material failed:\n${errors}")
  endif()
endfunction()
