# cmake -DPROBE=<skip_probe> -DSCRIPT=<AddGTestSuites.cmake> -DSKIP_CODE=<status>
#       -DCTEST=<ctest> -DWORK=<scratch folder> -P SkipReportTest.cmake
# The entries AddGTestSuites.cmake writes for a program with passing,
# skipped and failed cases, run by ctest: a skipped case makes its entry
# skipped (a suite entry whose other cases passed included), a failed case
# fails its entry whatever else was skipped.
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(COMMAND ${CMAKE_COMMAND} -DEXE=${PROBE} -DCTEST_FILE=${WORK}/CTestTestfile.cmake
    -DWORKDIR=${WORK} -DCASE_SUITES=ProbeCases -DSKIP_CODE=${SKIP_CODE} -P ${SCRIPT}
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "AddGTestSuites.cmake failed (${result})")
endif()
execute_process(COMMAND ${CTEST} --test-dir ${WORK} OUTPUT_VARIABLE output ERROR_VARIABLE output)

set(failures "")
foreach(expected "ProbePass.*=Passed" "ProbeSome.*=***Skipped" "ProbeMixed.*=***Failed"
                 "ProbeCases.Passes=Passed" "ProbeCases.Skips=***Skipped")
  string(REPLACE "=" ";" expected "${expected}")
  list(GET expected 0 name)
  list(GET expected 1 status)
  string(REPLACE "." "\\." pattern "${name}")
  string(REPLACE "*" "\\*" pattern "${pattern}")
  string(REPLACE "*" "\\*" status_pattern "${status}")
  if(NOT output MATCHES "Test +#[0-9]+: ${pattern} \\.* *${status_pattern} ")
    string(APPEND failures "${name}: not ${status}\n")
  endif()
endforeach()
if(failures)
  message(FATAL_ERROR "${failures}ctest said:\n${output}")
endif()
