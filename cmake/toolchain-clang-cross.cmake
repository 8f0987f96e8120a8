# Shared part of the cross toolchains for 64-bit Linux targets other than x86.
# toolchain-arm64.cmake and toolchain-s390x.cmake set
#   kestrun_cross_processor     CMAKE_SYSTEM_PROCESSOR, and qemu-<processor> runs the tests
#   kestrun_cross_triple        the GNU triple of Debian's cross packages
#   kestrun_cross_qemu_minimum  (optional) the oldest qemu-user that emulates the target
#                               correctly, warned about when older
#   kestrun_cross_runtime_root  where qemu-user finds the loader and the libraries the
#                               binaries load: "/" for Debian's multiarch packages of
#                               the target (libc6:arm64 ...), /usr/<triple> for the
#                               cross sysroot. Loader and C library must come from the
#                               same place: mixed, threads hang.
# then include this file.
#
# Clang compiles for the target with --target; Debian's cross packages give it
# the rest: libc6-dev-<arch>-cross, libstdc++-12-dev-<arch>-cross and
# libgcc-12-dev-<arch>-cross under /usr/<triple>, binutils-<triple> for the
# linker. Target libraries installed through multiarch (liblapack-dev:arm64)
# sit in /usr/lib/<triple>.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${kestrun_cross_processor})

set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET ${kestrun_cross_triple})
set(CMAKE_CXX_COMPILER_TARGET ${kestrun_cross_triple})
# The Fortran caller is left out: Debian's gfortran cross compilers conflict
# with gfortran-multilib, which the 32-bit x86 builds need.
set(CMAKE_Fortran_COMPILER CMAKE_Fortran_COMPILER-NOTFOUND)

set(CMAKE_LIBRARY_ARCHITECTURE ${kestrun_cross_triple})
# Libraries and headers of the target only: the cross sysroot and the
# multiarch folders (find_library looks in <root>/usr/lib/<triple>). Programs
# (readelf, nm) are the build machine's.
set(CMAKE_FIND_ROOT_PATH /usr/${kestrun_cross_triple} /)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Tests, and GoogleTest's discovery of them, run under qemu-user.
find_program(kestrun_qemu qemu-${kestrun_cross_processor} REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${kestrun_qemu} -L ${kestrun_cross_runtime_root})
if(DEFINED kestrun_cross_qemu_minimum)
  execute_process(COMMAND ${kestrun_qemu} --version OUTPUT_VARIABLE kestrun_qemu_banner ERROR_QUIET)
  string(REGEX MATCH "version ([0-9]+\\.[0-9]+)" kestrun_qemu_banner "${kestrun_qemu_banner}")
  if(CMAKE_MATCH_1 VERSION_LESS kestrun_cross_qemu_minimum)
    message(WARNING "${kestrun_qemu} is version ${CMAKE_MATCH_1}: before "
                    "${kestrun_cross_qemu_minimum} it emulates ${kestrun_cross_processor} wrongly "
                    "and tests fail (scripts/install-deps.sh installs a newer one)")
  endif()
endif()
