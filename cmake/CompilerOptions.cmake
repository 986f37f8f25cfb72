# Warnings for our own targets, as errors in the project's presets and CI only: a packager's build or a newer
# compiler with new (or false) warnings must still build the sources. Sanitizers and fuzzing instrumentation
# for every target.
option(FWTOOL_WERROR "Treat warnings as errors (the project's presets)" OFF)
add_library(fwtool_warnings INTERFACE)
target_compile_options(fwtool_warnings INTERFACE -Wall -Wextra -Wpedantic $<$<BOOL:${FWTOOL_WERROR}>:-Werror>)

if(FWTOOL_SANITIZE)
    list(JOIN FWTOOL_SANITIZE "," _san)
    add_compile_options(-fsanitize=${_san} -fno-omit-frame-pointer -fno-sanitize-recover=all)
    add_link_options(-fsanitize=${_san})
endif()

if(FWTOOL_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "FWTOOL_FUZZ needs clang")
    endif()
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()

# One library per subsystem folder: fwtool_<folder>.
function(fwtool_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
    add_library(fwtool_${name} STATIC ${ARG_SOURCES})
    target_include_directories(fwtool_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(fwtool_${name} PUBLIC ${ARG_PUBLIC_LIBS} PRIVATE fwtool_warnings ${ARG_PRIVATE_LIBS})
endfunction()

# One GoogleTest executable per subsystem, registered with CTest. EMULATOR: a wrapper that runs the executable,
# also when its tests are listed.
function(fwtool_test name)
    cmake_parse_arguments(ARG "" "EMULATOR" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    if(ARG_EMULATOR)
        # Read by gtest_discover_tests when it is called, so set before.
        set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR ${ARG_EMULATOR})
    endif()
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} fwtool_test_support GTest::gtest_main fwtool_warnings)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300 LABELS ${name})
endfunction()

# A GoogleTest executable that runs in a umockdev testbed: the process needs umockdev's preload library from its
# start, so CTest starts it through tests/support/run_in_testbed.sh; the testbed set-up comes from
# fwtool_testbed (tests/support).
function(fwtool_testbed_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    fwtool_test(${name} SOURCES ${ARG_SOURCES} LIBS ${ARG_LIBS} fwtool_testbed
        EMULATOR ${PROJECT_SOURCE_DIR}/tests/support/run_in_testbed.sh)
endfunction()
