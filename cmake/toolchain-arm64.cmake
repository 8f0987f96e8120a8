# 64-bit Arm Linux (aarch64), little-endian: Clang and Debian's arm64 cross sysroot.
set(kestrun_cross_processor aarch64)
set(kestrun_cross_triple aarch64-linux-gnu)
# Run on Debian's arm64 multiarch libraries (libc6:arm64, libstdc++6:arm64, LAPACK).
set(kestrun_cross_runtime_root /)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-clang-cross.cmake)
