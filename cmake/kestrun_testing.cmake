# GoogleTest for the tests, and kestrun_add_test(): one line registers a test.
if(KESTRUN_GTEST_FROM_SOURCE)
  # Cross builds (the 32-bit preset) have no prebuilt GoogleTest for the
  # target; Debian ships its source, which we build with the project's flags.
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  # Its own CMake files define the GTest:: aliases.
  add_subdirectory(/usr/src/googletest ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  # GCC 12 reports a false -Wrestrict inside libstdc++'s string code when it
  # compiles GoogleTest for 32-bit x86; it is not our code and not a fault.
  target_compile_options(gtest PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-restrict>)
else()
  find_package(GTest REQUIRED)
endif()
include(GoogleTest)

# kestrun_add_test(name [SOURCES files...] [DEPS targets...])
# Builds test executable `name` from name.cpp (or SOURCES), links GoogleTest's
# main and DEPS, sees the source root, and registers every TEST with CTest,
# its name preceded by PREFIX (for a test program built twice, so that the
# two sets of names and their LABELS stay apart).
function(kestrun_add_test name)
  cmake_parse_arguments(arg "" "PREFIX" "SOURCES;DEPS;LABELS" ${ARGN})
  if(NOT arg_SOURCES)
    set(arg_SOURCES ${name}.cpp)
  endif()
  add_executable(${name} ${arg_SOURCES})
  # Tests reach the internal headers of what they test: from the source root.
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${arg_DEPS} GTest::gtest_main kestrun::compile_options)
  # A cross build's tests run under the emulator: the few that need what it
  # cannot give (a program's own report of a signal, a tight memory limit)
  # see KESTRUN_TESTS_UNDER_EMULATOR and say so.
  if(CMAKE_CROSSCOMPILING_EMULATOR)
    target_compile_definitions(${name} PRIVATE KESTRUN_TESTS_UNDER_EMULATOR=1)
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST TEST_PREFIX "${arg_PREFIX}"
                       PROPERTIES LABELS "${arg_LABELS}")
endfunction()

# kestrun_program_command(variable target)
# Sets `variable` to a file that tests may run as the program `target`
# (through a shell, or exec): the program itself, or, when the tests run
# under CMAKE_CROSSCOMPILING_EMULATOR, a shell script beside it that runs it
# under the emulator. Without binfmt_misc the build machine cannot execute
# the target's programs itself, so a test that starts one needs the script.
function(kestrun_program_command variable target)
  if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
    set(${variable} $<TARGET_FILE:${target}> PARENT_SCOPE)
    return()
  endif()
  set(command "")
  foreach(word IN LISTS CMAKE_CROSSCOMPILING_EMULATOR)
    string(APPEND command "'${word}' ")
  endforeach()
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${target}-under-emulator)
  file(GENERATE OUTPUT ${script}
    CONTENT "#!/bin/sh\nexec ${command}'$<TARGET_FILE:${target}>' \"$@\"\n"
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                     WORLD_READ WORLD_EXECUTE)
  set(${variable} ${script} PARENT_SCOPE)
endfunction()
