# Fails unless the dynamic symbols that LIBRARY defines are exactly the
# sixteen kernels. Run as: cmake -DNM=<nm> -DLIBRARY=<path> -P check_exports.cmake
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
set(expected sgbmv_ sgemv_ sger_ ssbmv_ sspmv_ sspr2_ sspr_ ssymv_ ssyr2_ ssyr_ stbmv_ stbsv_
    stpmv_ stpsv_ strmv_ strsv_)
list(SORT expected)
if(NOT defined STREQUAL expected)
  message(FATAL_ERROR "exports of ${LIBRARY}:\n  ${defined}\nexpected:\n  ${expected}")
endif()
message(STATUS "exports: ${defined}")
