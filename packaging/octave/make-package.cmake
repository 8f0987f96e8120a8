# Writes the Octave package OUTPUT (kestrun-VERSION.tar.gz) from the sources in
# SOURCE_DIR, staging it in STAGE_DIR. Octave's package layout:
#   DESCRIPTION, COPYING, INDEX, NEWS (shown by `news kestrun`)
#   inst/kestrun.m   help text and %!test / %!error blocks
#   src/Makefile     builds kestrun.mex with mkoctfile --mex
#   src/gateway/     the gateway and solver sources, src/octave/ the bridge
# Run as: cmake -DSOURCE_DIR=... -DVERSION=... -DMAINTAINER=... -DURL=... -DSTAGE_DIR=...
#              -DOUTPUT=... -P make-package.cmake
set(top kestrun-${VERSION})
set(package ${STAGE_DIR}/${top})
file(REMOVE_RECURSE ${STAGE_DIR})
file(MAKE_DIRECTORY ${package}/inst ${package}/src/gateway ${package}/src/octave)

string(TIMESTAMP DATE "%Y-%m-%d" UTC)
configure_file(${CMAKE_CURRENT_LIST_DIR}/DESCRIPTION.in ${package}/DESCRIPTION @ONLY)
file(COPY ${SOURCE_DIR}/COPYING ${CMAKE_CURRENT_LIST_DIR}/INDEX ${CMAKE_CURRENT_LIST_DIR}/NEWS
     DESTINATION ${package})
file(COPY ${SOURCE_DIR}/octave/kestrun.m DESTINATION ${package}/inst)
file(COPY ${CMAKE_CURRENT_LIST_DIR}/Makefile DESTINATION ${package}/src)
file(GLOB gateway_files ${SOURCE_DIR}/gateway/*.cpp ${SOURCE_DIR}/gateway/*.h
     ${SOURCE_DIR}/gateway/kestrun.map)
file(COPY ${gateway_files} DESTINATION ${package}/src/gateway)
file(COPY ${SOURCE_DIR}/octave/octave_bridge.cpp DESTINATION ${package}/src/octave)

execute_process(COMMAND ${CMAKE_COMMAND} -E tar czf ${OUTPUT} ${top}
                WORKING_DIRECTORY ${STAGE_DIR} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "could not write ${OUTPUT}")
endif()
