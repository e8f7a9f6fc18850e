# The fuzz targets of tests/fuzz, each with a short smoke pass in CTest.
#
# They need clang's libFuzzer, while the rest of the tree may be built by another compiler, so
# they are a CMake project of their own (tests/fuzz/CMakeLists.txt), configured and built with
# clang++ as part of this build. Each smoke pass runs one target for a few seconds from a seed
# corpus that hovra_fuzz_seeds writes with the program's own writers.
#
# HOVRA_FUZZ: ON requires clang with libFuzzer (the configuration fails without it; ./dev test
# asks for this, and tools/bootstrap.sh installs clang and libclang-rt-dev); AUTO builds the
# targets when clang can, and says so when it cannot; OFF leaves them out.
set(HOVRA_FUZZ AUTO CACHE STRING "Fuzz targets: ON (required), AUTO (when clang and libFuzzer are there) or OFF")
set_property(CACHE HOVRA_FUZZ PROPERTY STRINGS ON AUTO OFF)
set(HOVRA_FUZZ_SECONDS 3 CACHE STRING "Length of each fuzz target's smoke pass in CTest, in seconds")

# Each target is tests/fuzz/fuzz_<name>.cpp and has its smoke pass here. The sources the fuzz
# build compiles (the targets, their shared code and the seed writer) are named whether or not it
# is on: tests/CMakeLists.txt fails the configuration on a test source that nothing builds.
set(fuzz_targets rom_load settings_ini keybinds save_records rom_patch snapshot spc_upload)
set(hovra_fuzz_sources ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/fuzz_common.cpp
                       ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/seeds/make_seeds.cpp)
foreach(t ${fuzz_targets})
  list(APPEND hovra_fuzz_sources ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/fuzz_${t}.cpp)
endforeach()

string(TOUPPER "${HOVRA_FUZZ}" fuzz_mode)
if(fuzz_mode STREQUAL "OFF")
  return()
endif()

# Can clang++ build and link a libFuzzer program with AddressSanitizer and UBSan?
find_program(HOVRA_FUZZ_CXX NAMES clang++ clang++-19 clang++-18 clang++-17 clang++-16 clang++-15 clang++-14)
find_program(HOVRA_FUZZ_CC NAMES clang clang-19 clang-18 clang-17 clang-16 clang-15 clang-14)
set(fuzz_ok OFF)
set(fuzz_why "clang++ was not found")
if(HOVRA_FUZZ_CXX AND HOVRA_FUZZ_CC)
  if(NOT HOVRA_FUZZ_PROBED STREQUAL HOVRA_FUZZ_CXX)
    set(probe_dir ${CMAKE_CURRENT_BINARY_DIR}/fuzz-probe)
    file(MAKE_DIRECTORY ${probe_dir})
    file(WRITE ${probe_dir}/probe.cpp
         "#include <stddef.h>\n#include <stdint.h>\n"
         "extern \"C\" int LLVMFuzzerTestOneInput(const uint8_t *, size_t) { return 0; }\n")
    execute_process(COMMAND ${HOVRA_FUZZ_CXX} -fsanitize=fuzzer,address,undefined probe.cpp -o probe
                    WORKING_DIRECTORY ${probe_dir} RESULT_VARIABLE probe_rc OUTPUT_VARIABLE probe_out
                    ERROR_VARIABLE probe_out)
    if(probe_rc EQUAL 0)
      set(HOVRA_FUZZ_PROBED ${HOVRA_FUZZ_CXX} CACHE INTERNAL "clang++ that links libFuzzer programs")
    else()
      set(HOVRA_FUZZ_PROBE_ERROR "${probe_out}" CACHE INTERNAL "")
    endif()
  endif()
  if(HOVRA_FUZZ_PROBED STREQUAL HOVRA_FUZZ_CXX)
    set(fuzz_ok ON)
  else()
    set(fuzz_why "${HOVRA_FUZZ_CXX} cannot link a libFuzzer program:\n${HOVRA_FUZZ_PROBE_ERROR}")
  endif()
endif()
if(NOT fuzz_ok)
  if(fuzz_mode STREQUAL "ON")
    message(FATAL_ERROR "The fuzz targets need clang with libFuzzer (HOVRA_FUZZ=ON): ${fuzz_why}\n"
                        "Run tools/bootstrap.sh (it installs clang and libclang-rt-dev), or configure "
                        "with -DHOVRA_FUZZ=OFF.")
  endif()
  message(WARNING "Fuzz targets left out: ${fuzz_why}")
  return()
endif()

include(ExternalProject)
set(fuzz_bin ${CMAKE_CURRENT_BINARY_DIR}/fuzz-build)
set(fuzz_programs "")
foreach(t ${fuzz_targets})
  list(APPEND fuzz_programs ${fuzz_bin}/fuzz_${t})
endforeach()
# The fuzz build's own parallelism: HOVRA_JOBS as ./dev exports it, else 2.
if(DEFINED ENV{HOVRA_JOBS} AND NOT "$ENV{HOVRA_JOBS}" STREQUAL "")
  set(fuzz_jobs $ENV{HOVRA_JOBS})
else()
  set(fuzz_jobs 2)
endif()
ExternalProject_Add(hovra_fuzz_targets
  SOURCE_DIR ${CMAKE_CURRENT_SOURCE_DIR}/fuzz
  BINARY_DIR ${fuzz_bin}
  CMAKE_GENERATOR Ninja
  CMAKE_ARGS -DCMAKE_CXX_COMPILER=${HOVRA_FUZZ_CXX} -DCMAKE_C_COMPILER=${HOVRA_FUZZ_CC}
             -DCMAKE_BUILD_TYPE= -DHOVRA_ROOT=${PROJECT_SOURCE_DIR}
  BUILD_COMMAND ${CMAKE_COMMAND} --build ${fuzz_bin} -j ${fuzz_jobs}
  BUILD_ALWAYS ON
  BUILD_BYPRODUCTS ${fuzz_programs}
  INSTALL_COMMAND ""
  USES_TERMINAL_BUILD ON)

# The seed writer uses the program's own writers, built like the rest of the tree.
add_executable(hovra_fuzz_seeds ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/seeds/make_seeds.cpp)
target_link_libraries(hovra_fuzz_seeds PRIVATE hovra_testsupport hovra_all)
if(COMMAND hovra_test_links)
  hovra_test_links(hovra_fuzz_seeds)
endif()

set(fuzz_out ${CMAKE_CURRENT_BINARY_DIR}/fuzz-corpus)
add_test(NAME fuzz_seed_corpus COMMAND hovra_fuzz_seeds ${fuzz_out})
set_tests_properties(fuzz_seed_corpus PROPERTIES FIXTURES_SETUP fuzz_corpus TIMEOUT ${HOVRA_TEST_TIMEOUT})
foreach(t ${fuzz_targets})
  # The working corpus comes first: libFuzzer adds what it finds there, the seeds stay as written.
  add_test(NAME fuzz_${t}
           COMMAND ${fuzz_bin}/fuzz_${t} -max_total_time=${HOVRA_FUZZ_SECONDS} -timeout=30
                   -rss_limit_mb=4096 -close_fd_mask=3 -print_final_stats=1
                   ${fuzz_out}/work/${t} ${fuzz_out}/seeds/${t})
  set_tests_properties(fuzz_${t} PROPERTIES FIXTURES_REQUIRED fuzz_corpus TIMEOUT 300)
endforeach()
