# cmake -DLIBRARY=<libmdn_core.so> -DPROGRAMS=<program,...> -P CheckSharedCore.cmake
# No test program carries a copy of the core: each is smaller than the
# shared library that holds it (a program with the core linked in is larger).
cmake_minimum_required(VERSION 3.25)
get_filename_component(library_name ${LIBRARY} NAME)
file(SIZE ${LIBRARY} library_size)
string(REPLACE "," ";" PROGRAMS "${PROGRAMS}")
set(errors "")
foreach(program ${PROGRAMS})
  file(SIZE ${program} size)
  if(NOT size LESS library_size)
    string(APPEND errors "${program}: ${size} bytes, not less than ${library_name} (${library_size})\n")
  endif()
endforeach()
if(errors)
  message(FATAL_ERROR "Test programs with the core linked in:\n${errors}")
endif()
list(LENGTH PROGRAMS count)
message(STATUS "${count} programs, each smaller than ${library_name} (${library_size} bytes)")
