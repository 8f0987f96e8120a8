# CPack's per-generator project file (CPACK_PROJECT_CONFIG_FILE), read when
# cpack runs. For the source package (`cpack --config CPackSourceConfig.cmake`,
# the only run that sets CPACK_INSTALLED_DIRECTORIES) it stages exactly the
# files git tracks, as they are in the work tree, in CPACK_KESTRUN_SOURCE_STAGE
# and packs that folder, so that no build folder, editor file or other
# untracked file reaches the package: kestrun-<version>/ and the tracked files.
# Outside a git checkout it packs every file but those under build/.
if(NOT CPACK_INSTALLED_DIRECTORIES)
  return()
endif()
find_program(kestrun_git git)
if(kestrun_git AND EXISTS "${CPACK_KESTRUN_SOURCE_DIR}/.git")
  execute_process(COMMAND ${kestrun_git} -C "${CPACK_KESTRUN_SOURCE_DIR}" -c core.quotepath=off ls-files
                  OUTPUT_VARIABLE tracked RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "git ls-files failed in ${CPACK_KESTRUN_SOURCE_DIR}")
  endif()
  # One name a line, to a CMake list (no tracked name holds a semicolon or a
  # line break).
  string(REPLACE "\n" ";" tracked "${tracked}")
else()
  # Not a git checkout (an unpacked source package): every file but the
  # build folders.
  file(GLOB_RECURSE tracked LIST_DIRECTORIES false RELATIVE "${CPACK_KESTRUN_SOURCE_DIR}"
       "${CPACK_KESTRUN_SOURCE_DIR}/*")
  list(FILTER tracked EXCLUDE REGEX "^(build|\\.git)/")
endif()
file(REMOVE_RECURSE "${CPACK_KESTRUN_SOURCE_STAGE}")
foreach(name IN LISTS tracked)
  if(name STREQUAL "")
    continue()
  endif()
  get_filename_component(folder "${name}" DIRECTORY)
  file(COPY "${CPACK_KESTRUN_SOURCE_DIR}/${name}" DESTINATION "${CPACK_KESTRUN_SOURCE_STAGE}/${folder}")
endforeach()
set(CPACK_INSTALLED_DIRECTORIES "${CPACK_KESTRUN_SOURCE_STAGE};/")
set(CPACK_IGNORE_FILES "")
# The files at the package's top level (kestrun-<version>/), not under an
# install prefix.
set(CPACK_PACKAGING_INSTALL_PREFIX "/")
