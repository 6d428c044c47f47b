# cmake -DLIBRARY=<libmdn_core.so> -DPROGRAMS=<program,...> -P CheckSharedCore.cmake
# No test program carries a copy of the core: none defines a function the
# shared library defines (a program with the core linked in defines them
# all). Sizes do not tell: a sanitizer runtime linked into each program can
# make it larger than the library.
cmake_minimum_required(VERSION 3.25)
get_filename_component(library_name ${LIBRARY} NAME)
string(REPLACE "," ";" PROGRAMS "${PROGRAMS}")
execute_process(COMMAND nm -D --defined-only ${LIBRARY} OUTPUT_VARIABLE listing RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "nm could not list ${LIBRARY}")
endif()
string(REGEX MATCHALL "[0-9a-f]+ T [^\n]+" defined "${listing}")
list(TRANSFORM defined REPLACE "^[0-9a-f]+ T " "")
list(LENGTH defined function_count)
if(function_count LESS 100)
  message(FATAL_ERROR "${library_name} defines only ${function_count} functions")
endif()
set(functions_file ${CMAKE_CURRENT_BINARY_DIR}/core-functions.txt)
string(REPLACE ";" "\n" lines "${defined}")
file(WRITE ${functions_file} "${lines}\n")
set(errors "")
foreach(program ${PROGRAMS})
  execute_process(COMMAND nm --defined-only ${program}
    COMMAND awk "$2 == \"T\" { print $3 }"
    COMMAND grep -c -F -x -f ${functions_file}
    OUTPUT_VARIABLE copies OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(copies GREATER 0)
    string(APPEND errors "${program}: defines ${copies} of the functions of ${library_name}\n")
  endif()
endforeach()
file(REMOVE ${functions_file})
if(errors)
  message(FATAL_ERROR "Test programs with the core linked in:\n${errors}")
endif()
list(LENGTH PROGRAMS count)
message(STATUS "${count} programs, none defining any of the ${function_count} functions of ${library_name}")
