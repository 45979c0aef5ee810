# Helpers that give every target of our own the same language level and warnings.

function(quarnel_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
endfunction()

# quarnel_library(<name> SOURCES <files...> [PUBLIC_DEPS <targets...>] [PRIVATE_DEPS <targets...>])
# One library per folder under src/; its headers are included as "<folder>/<Header>.h".
function(quarnel_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}/src")
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  quarnel_warnings(${name})
endfunction()

# quarnel_test(<name> SOURCES <files...> DEPS <targets...> [ENVIRONMENT <VAR=value...>]
#              [PROPERTIES <CTest test properties...>])
# A GoogleTest executable whose cases CTest lists one by one. The ENVIRONMENT variables are set by
# the executable itself before any test runs (unless already set), so running it by hand behaves
# like running it under CTest. PROPERTIES apply to every case (labels, resource locks).
function(quarnel_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;ENVIRONMENT;PROPERTIES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES} "${PROJECT_SOURCE_DIR}/tests/support/TestEnvironment.cpp")
  target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}/tests")
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main)
  string(JOIN "\\n" environment ${ARG_ENVIRONMENT})
  target_compile_definitions(${name} PRIVATE "QUARNEL_TEST_ENVIRONMENT=\"${environment}\"")
  quarnel_warnings(${name})
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST PROPERTIES ${ARG_PROPERTIES})
endfunction()
