# hovra_add_suites(TARGET [WINDOW_SUITES TARGET.Suite...]): the GoogleTest program TARGET as one CTest test per suite, named
# TARGET.Suite and run as TARGET --gtest_filter=Suite.*; a failing case is named in the suite's
# output ("[  FAILED  ] Suite.Case"). Starting a program built with the sanitizers costs more
# than most of its cases take, so a suite's cases share one process.
#
# The suites are listed when CTest reads the tests (tests/suites_list.cmake asks the program for
# --gtest_list_tests once, and again when the program is rebuilt), so a new suite needs no edit
# here. A suite whose every case skipped exits with 77 (tests/support/gtest_main.cpp), which CTest
# reports as skipped; a suite that selects no case, or whose program ends before its cases have
# run, fails.
#
# Each test has a time limit, HOVRA_TEST_TIMEOUT seconds: a case that hangs fails its suite
# ("***Timeout" after the test's name in CTest's output), and the last "[ RUN      ] Suite.Case"
# line of its output with no "[       OK ]" after it names the case. The limit, 20 minutes, has to
# stay several times the longest suite's run in the sanitizer build on the slowest machine that
# runs it, and below the 90 minutes CI gives the whole run. The longest suites are those that
# start the program (test_host_app's): their run grows with their cases and the frames each case
# plays, and with fewer or busier cores.
#
# The suites that open a window on the X display are declared (WINDOW_SUITES, named as CTest
# names them: TARGET.Suite; tests/CMakeLists.txt lists them). They run one at a time, holding the
# CTest lock "hovra_display": every test of a run shares one X server, whose pointer and keyboard
# focus belong to the whole server, so a window that opens, takes the focus or warps the pointer
# in one suite takes a click or a key press away from a scripted window in another. Only they
# are given the display: every other suite runs with DISPLAY unset, so a suite that opens a
# window without being declared fails at its first window instead of racing the others. A
# declared suite that the program does not define stops CTest.
set(HOVRA_TEST_TIMEOUT 1200 CACHE STRING "Time limit of each CTest test but the fuzz targets' smoke passes, in seconds")
if(NOT HOVRA_TEST_TIMEOUT MATCHES "^[1-9][0-9]*$")
  message(FATAL_ERROR "HOVRA_TEST_TIMEOUT is \"${HOVRA_TEST_TIMEOUT}\": it must be a whole number of seconds")
endif()

function(hovra_add_suites target)
  cmake_parse_arguments(ARG "" "" "WINDOW_SUITES" ${ARGN})
  set(window_suites "")
  foreach(name IN LISTS ARG_WINDOW_SUITES)
    if(NOT name MATCHES "^${target}\\.([A-Za-z0-9_]+)$")
      message(FATAL_ERROR "hovra_add_suites(${target}): the window suite \"${name}\" is not named "
                          "${target}.Suite")
    endif()
    list(APPEND window_suites "${CMAKE_MATCH_1}")
  endforeach()
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_include.cmake)
  file(GENERATE OUTPUT ${include_file} CONTENT
"set(HOVRA_SUITES_PROGRAM [==[${target}]==])
set(HOVRA_SUITES_EXE [==[$<TARGET_FILE:${target}>]==])
set(HOVRA_SUITES_DIR [==[${CMAKE_CURRENT_BINARY_DIR}]==])
set(HOVRA_SUITES_TIMEOUT [==[${HOVRA_TEST_TIMEOUT}]==])
set(HOVRA_SUITES_WINDOW [==[${window_suites}]==])
set(HOVRA_SUITES_INCLUDE [==[${include_file}]==])
include([==[${CMAKE_CURRENT_FUNCTION_LIST_DIR}/suites_list.cmake]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()
