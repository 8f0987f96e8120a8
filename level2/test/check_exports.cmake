# Fails unless the dynamic symbols that LIBRARY defines are exactly the
# sixteen kernels, in the Fortran convention and the C interface, under the
# NAMES asked for: "project" (kestrun_sgemv_ ... and kestrun_cblas_sgemv ...,
# libkestrun-level2) or "standard" (sgemv_ ... and cblas_sgemv ..., the
# drop-in library).
# Run as: cmake -DNM=<nm> -DLIBRARY=<path> -DNAMES=project|standard -P check_exports.cmake
execute_process(COMMAND ${NM} -D --defined-only ${LIBRARY}
                OUTPUT_VARIABLE listing RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${LIBRARY}")
endif()
string(REGEX MATCHALL "[^ \n]+\n" names "${listing}")
set(defined "")
foreach(name IN LISTS names)
  string(STRIP "${name}" name)
  list(APPEND defined ${name})
endforeach()
list(SORT defined)
set(kernels sgbmv sgemv sger ssbmv sspmv sspr2 sspr ssymv ssyr2 ssyr stbmv stbsv stpmv stpsv
    strmv strsv)
if(NAMES STREQUAL "project")
  set(prefix "kestrun_")
elseif(NAMES STREQUAL "standard")
  set(prefix "")
else()
  message(FATAL_ERROR "NAMES must be project or standard, not '${NAMES}'")
endif()
list(TRANSFORM kernels PREPEND "${prefix}" OUTPUT_VARIABLE fortran_names)
list(TRANSFORM fortran_names APPEND "_")
list(TRANSFORM kernels PREPEND "${prefix}cblas_" OUTPUT_VARIABLE c_names)
set(expected ${fortran_names} ${c_names})
list(SORT expected)
if(NOT defined STREQUAL expected)
  message(FATAL_ERROR "exports of ${LIBRARY}:\n  ${defined}\nexpected:\n  ${expected}")
endif()
message(STATUS "exports: ${defined}")
