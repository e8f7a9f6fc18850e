# Read by CTest for each test program (tests/suites.cmake): adds one test per GoogleTest suite
# of HOVRA_SUITES_EXE, with the suite's count of enabled cases as its cost, so that CTest starts
# the larger suites first, and HOVRA_SUITES_TIMEOUT (HOVRA_TEST_TIMEOUT, tests/suites.cmake) as
# its time limit. A suite declared as opening a window (HOVRA_SUITES_WINDOW) holds the display
# lock; every other one runs with DISPLAY unset. The list is kept beside the program and made
# again when the program, this file or the program's declarations (HOVRA_SUITES_INCLUDE) are
# newer; it names the limit by its variable, so a new limit needs no new list.
set(list_file "${HOVRA_SUITES_EXE}_suites.cmake")
if(NOT EXISTS "${HOVRA_SUITES_EXE}")
  add_test("${HOVRA_SUITES_PROGRAM}_NOT_BUILT" "${HOVRA_SUITES_PROGRAM}_NOT_BUILT")
  return()
endif()
if(NOT EXISTS "${list_file}" OR NOT "${list_file}" IS_NEWER_THAN "${HOVRA_SUITES_EXE}" OR
   NOT "${list_file}" IS_NEWER_THAN "${CMAKE_CURRENT_LIST_FILE}" OR
   NOT "${list_file}" IS_NEWER_THAN "${HOVRA_SUITES_INCLUDE}")
  execute_process(COMMAND "${HOVRA_SUITES_EXE}" --gtest_list_tests
                  WORKING_DIRECTORY "${HOVRA_SUITES_DIR}" TIMEOUT 120
                  OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${HOVRA_SUITES_EXE} --gtest_list_tests failed (${rc}):\n${listing}${errors}")
  endif()
  # "Suite." lines, each followed by its cases indented by two spaces; a parameterised suite or
  # case carries a "# ..." comment, whose brackets and semicolons would split the lines wrongly.
  string(REGEX REPLACE "[][;]" "_" listing "${listing}")
  string(REPLACE "\n" ";" lines "${listing}")
  set(suites "")
  set(suite "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^([^ #]+)\\.( +#.*)?$")
      set(suite "${CMAKE_MATCH_1}")
      list(APPEND suites "${suite}")
      set("cases_${suite}" 0)
      set("listed_${suite}" 0)
    elseif(suite AND line MATCHES "^  ([^ #]+)")
      math(EXPR "listed_${suite}" "${listed_${suite}} + 1")
      # GoogleTest runs no DISABLED_ case unless asked to.
      if(NOT "${suite}.${CMAKE_MATCH_1}" MATCHES "(^|[./])DISABLED_")
        math(EXPR "cases_${suite}" "${cases_${suite}} + 1")
      endif()
    endif()
  endforeach()
  set(script "")
  set(window_found "")
  foreach(suite IN LISTS suites)
    set(name "${HOVRA_SUITES_PROGRAM}.${suite}")
    string(APPEND script
      "add_test([==[${name}]==] [==[${HOVRA_SUITES_EXE}]==] [==[--gtest_filter=${suite}.*]==])\n"
      "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${HOVRA_SUITES_DIR}]==]"
      " SKIP_RETURN_CODE 77 COST ${cases_${suite}} TIMEOUT \${HOVRA_SUITES_TIMEOUT})\n")
    # A parameterised suite is listed as Prefix/Suite or Suite/N, and declared by its name in
    # the source. (CTest reads this file under the old policies: no IN_LIST.)
    string(REGEX REPLACE "/[0-9]+$" "" defined_as "${suite}")
    string(REGEX REPLACE "^[^/]*/" "" defined_as "${defined_as}")
    list(FIND HOVRA_SUITES_WINDOW "${defined_as}" at)
    if(at GREATER -1)
      list(APPEND window_found "${defined_as}")
      string(APPEND script "set_tests_properties([==[${name}]==] PROPERTIES RESOURCE_LOCK hovra_display)\n")
    else()
      string(APPEND script "set_tests_properties([==[${name}]==] PROPERTIES ENVIRONMENT_MODIFICATION DISPLAY=unset:)\n")
    endif()
    # A suite whose cases are all disabled does not run; a "Suite." line with no case under it
    # (something the program printed) runs, and fails for selecting no case.
    if("${cases_${suite}}" EQUAL 0 AND "${listed_${suite}}" GREATER 0)
      string(APPEND script "set_tests_properties([==[${name}]==] PROPERTIES DISABLED TRUE)\n")
    endif()
  endforeach()
  foreach(suite IN LISTS HOVRA_SUITES_WINDOW)
    list(FIND window_found "${suite}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "${HOVRA_SUITES_PROGRAM}.${suite} is declared as a suite that opens a "
                          "window (tests/CMakeLists.txt), but ${HOVRA_SUITES_EXE} defines no suite "
                          "${suite}")
    endif()
  endforeach()
  file(WRITE "${list_file}" "${script}")
endif()
include("${list_file}")
