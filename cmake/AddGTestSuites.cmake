# cmake -DEXE=<test program> -DCTEST_FILE=<file to write> -DWORKDIR=<folder>
#       [-DCASE_SUITES=<suite,...>] [-DENVIRONMENT=<VAR=value,...>] [-DSKIP_CODE=<status>]
#       [-DCOSTS=<file>] -P AddGTestSuites.cmake
# Lists the program's GoogleTest cases and writes one ctest entry a suite
# ("Suite.*", its cases in one process), or one a case ("Suite.Case") for the
# suites named in CASE_SUITES: those whose cases change process-wide state
# (locale, time zone, environment, signal handlers) or that take long enough
# to be worth running side by side. A parameterised or typed suite is named
# without its prefix and index (Prefix/Suite/0 is "Suite"). An entry whose
# process ends in SKIP_CODE (no case failed, some were skipped) is reported
# as skipped: a suite entry with some cases skipped included, so that the
# skip is seen; a failed case, or a fault at exit, still fails it. An entry
# listed in COSTS ("SECONDS NAME" lines) gets that COST: ctest starts it
# among the first.
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND "${EXE}" --gtest_list_tests
  OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE result TIMEOUT 120)
if(NOT result EQUAL 0)
  file(REMOVE "${CTEST_FILE}")
  message(FATAL_ERROR "${EXE} --gtest_list_tests failed (${result}):\n${listing}${errors}")
endif()

# Bracket arguments keep names with any character.
function(_quote value out)
  set(${out} "[==[${value}]==]" PARENT_SCOPE)
endfunction()

_quote("${EXE}" exe)
_quote("${WORKDIR}" workdir)
set(properties "")
if(ENVIRONMENT)
  string(REPLACE "," ";" env "${ENVIRONMENT}")
  set(properties "ENVIRONMENT \"${env}\"")
endif()
if(SKIP_CODE)
  string(APPEND properties " SKIP_RETURN_CODE ${SKIP_CODE}")
endif()
string(REPLACE "," ";" CASE_SUITES "${CASE_SUITES}")
set(cost_lines "")
if(COSTS)
  file(STRINGS "${COSTS}" cost_lines REGEX "^[0-9]")
endif()

set(text "")
set(suite "")
macro(_add_entry name filter)
  _quote("${name}" qname)
  _quote("--gtest_filter=${filter}" qfilter)
  string(APPEND text "add_test(${qname} ${exe} ${qfilter})\n")
  set(cost "")
  foreach(cost_line IN LISTS cost_lines)
    if(cost_line MATCHES "^([0-9.]+) +(.+)$" AND CMAKE_MATCH_2 STREQUAL "${name}")
      set(cost " COST ${CMAKE_MATCH_1}")
    endif()
  endforeach()
  string(APPEND text "set_tests_properties(${qname} PROPERTIES WORKING_DIRECTORY ${workdir} ${properties}${cost})\n")
endmacro()

# Names only: the comments (type and value of a parameterised case) go.
string(REGEX REPLACE "  #[^\n]*" "" listing "${listing}")
string(REPLACE ";" "" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ #]+)\\.")
    set(suite "${CMAKE_MATCH_1}")
    set(base "${suite}")
    string(REGEX REPLACE "/[0-9]+$" "" base "${base}")
    string(REGEX REPLACE "^.*/" "" base "${base}")
    set(per_case OFF)
    if(base IN_LIST CASE_SUITES)
      set(per_case ON)
    elseif(NOT suite MATCHES "(^|/)DISABLED_")
      _add_entry("${suite}.*" "${suite}.*")
    endif()
  elseif(line MATCHES "^  ([^ #]+)" AND per_case)
    set(case "${CMAKE_MATCH_1}")
    if(NOT case MATCHES "^DISABLED_" AND NOT suite MATCHES "(^|/)DISABLED_")
      _add_entry("${suite}.${case}" "${suite}.${case}")
    endif()
  endif()
endforeach()

file(WRITE "${CTEST_FILE}" "${text}")
