# 64-bit IBM Z Linux (s390x), big-endian: Clang and Debian's s390x cross sysroot.
set(kestrun_cross_processor s390x)
set(kestrun_cross_triple s390x-linux-gnu)
# Run on the cross sysroot: multiarch needs libc6:s390x at the build
# machine's libc6 version, and Debian 12's security updates carry no s390x.
set(kestrun_cross_runtime_root /usr/s390x-linux-gnu)
# Older qemu-user multiplies wrongly in MDEB and MDEBR (float operands, double
# product), which Clang emits for double(a) * b.
set(kestrun_cross_qemu_minimum 8.0)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-clang-cross.cmake)
