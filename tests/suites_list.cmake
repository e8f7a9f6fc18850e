# Read by CTest for each test program (tests/suites.cmake): adds one test per GoogleTest suite
# of HOVRA_SUITES_EXE, with the suite's count of enabled cases as its cost, so that CTest starts
# the larger suites first, and HOVRA_SUITES_TIMEOUT (HOVRA_TEST_TIMEOUT, tests/suites.cmake) as
# its time limit. The list is kept beside the program and made again when the program or this
# file is newer; it names the limit by its variable, so a new limit needs no new list.
set(list_file "${HOVRA_SUITES_EXE}_suites.cmake")
if(NOT EXISTS "${HOVRA_SUITES_EXE}")
  add_test("${HOVRA_SUITES_PROGRAM}_NOT_BUILT" "${HOVRA_SUITES_PROGRAM}_NOT_BUILT")
  return()
endif()
if(NOT EXISTS "${list_file}" OR NOT "${list_file}" IS_NEWER_THAN "${HOVRA_SUITES_EXE}" OR
   NOT "${list_file}" IS_NEWER_THAN "${CMAKE_CURRENT_LIST_FILE}")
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
  # The suites defined in the program's sources that open a window (tests/suites.cmake).
  set(display_suites "")
  foreach(source IN LISTS HOVRA_SUITES_SOURCES)
    if(NOT source MATCHES "\\.cpp$" OR NOT EXISTS "${source}")
      continue()
    endif()
    file(READ "${source}" text)
    if(NOT text MATCHES "getenv\\(\"DISPLAY\"\\)|SDL_CreateWindow\\(")
      continue()
    endif()
    string(REGEX MATCHALL "(^|\n)TEST(_F|_P)?\\([A-Za-z0-9_]+," defined "${text}")
    foreach(macro IN LISTS defined)
      string(REGEX REPLACE ".*\\(([A-Za-z0-9_]+),$" "\\1" name "${macro}")
      list(APPEND display_suites "${name}")
    endforeach()
  endforeach()
  set(script "")
  foreach(suite IN LISTS suites)
    set(name "${HOVRA_SUITES_PROGRAM}.${suite}")
    string(APPEND script
      "add_test([==[${name}]==] [==[${HOVRA_SUITES_EXE}]==] [==[--gtest_filter=${suite}.*]==])\n"
      "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${HOVRA_SUITES_DIR}]==]"
      " SKIP_RETURN_CODE 77 COST ${cases_${suite}} TIMEOUT \${HOVRA_SUITES_TIMEOUT})\n")
    # A parameterised suite is listed as Prefix/Suite or Suite/N.
    string(REGEX REPLACE "^[^/]*/|/[0-9]+$" "" defined_as "${suite}")
    # (CTest reads this file under the old policies: no IN_LIST.)
    list(FIND display_suites "${suite}" at)
    list(FIND display_suites "${defined_as}" at_defined)
    if(at GREATER -1 OR at_defined GREATER -1)
      string(APPEND script "set_tests_properties([==[${name}]==] PROPERTIES RESOURCE_LOCK hovra_display)\n")
    endif()
    # A suite whose cases are all disabled does not run; a "Suite." line with no case under it
    # (something the program printed) runs, and fails for selecting no case.
    if("${cases_${suite}}" EQUAL 0 AND "${listed_${suite}}" GREATER 0)
      string(APPEND script "set_tests_properties([==[${name}]==] PROPERTIES DISABLED TRUE)\n")
    endif()
  endforeach()
  file(WRITE "${list_file}" "${script}")
endif()
include("${list_file}")
