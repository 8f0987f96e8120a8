# Fails unless the dynamic symbols that LIBRARY defines are exactly the
# sixteen kernels, in the Fortran convention and the C interface, under the
# NAMES asked for: "project" (kestrun_sgemv_ ... and kestrun_cblas_sgemv ...,
# libkestrun-level2) or "standard" (sgemv_ ... and cblas_sgemv ..., the
# drop-in library), and the thread-count functions kestrun_set_num_threads
# and kestrun_get_num_threads. With NODE, the kernels carry the version node
# NODE (KESTRUN_LEVEL2_0.1) and the thread-count functions THREADS_NODE
# (KESTRUN_LEVEL2_0.2); without, nothing carries one (the standard names,
# unversioned like every BLAS's, so that the drop-in and a BLAS can stand in
# for each other).
# Run as: cmake -DNM=<nm> -DLIBRARY=<path> -DNAMES=project|standard
#               [-DNODE=<node> -DTHREADS_NODE=<node>] -P check_exports.cmake
execute_process(COMMAND ${NM} -D --defined-only ${LIBRARY}
                OUTPUT_VARIABLE listing RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${LIBRARY}")
endif()
# Lines "address type name[@@node]"; the node itself is an absolute (A)
# symbol, which GNU nm lists as NODE and llvm-nm as NODE@@NODE.
string(REGEX MATCHALL "[A-Za-z] [^ \n]+\n" entries "${listing}")
set(defined "")
foreach(entry IN LISTS entries)
  string(STRIP "${entry}" entry)
  if(NODE AND (entry MATCHES "^A (${NODE}|${THREADS_NODE})(@@.*)?$"))
    continue()
  endif()
  string(REGEX REPLACE "^[A-Za-z] " "" name "${entry}")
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
set(thread_names kestrun_get_num_threads kestrun_set_num_threads)
if(NODE)
  list(TRANSFORM expected APPEND "@@${NODE}")
  list(TRANSFORM thread_names APPEND "@@${THREADS_NODE}")
endif()
list(APPEND expected ${thread_names})
list(SORT expected)
if(NOT defined STREQUAL expected)
  message(FATAL_ERROR "exports of ${LIBRARY}:\n  ${defined}\nexpected:\n  ${expected}")
endif()
message(STATUS "exports: ${defined}")
