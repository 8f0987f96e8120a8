// The sixteen kernels as a set of function pointers, and their link names in
// one list: a program can hold the library's kernels, or those of a library
// it loaded, or a faulty kernel in the place of a real one, and call them all
// through the same code.
#ifndef KESTRUN_LEVEL2_KERNEL_SET_H
#define KESTRUN_LEVEL2_KERNEL_SET_H

#include <kestrun/level2.h>

namespace kestrun::level2 {

// One pointer per kernel; a null entry is a kernel the set does not provide.
struct kernel_set {
  sgemv_fn sgemv = nullptr;
  sgbmv_fn sgbmv = nullptr;
  ssymv_fn ssymv = nullptr;
  ssbmv_fn ssbmv = nullptr;
  sspmv_fn sspmv = nullptr;
  strmv_fn strmv = nullptr;
  stbmv_fn stbmv = nullptr;
  stpmv_fn stpmv = nullptr;
  strsv_fn strsv = nullptr;
  stbsv_fn stbsv = nullptr;
  stpsv_fn stpsv = nullptr;
  sger_fn sger = nullptr;
  ssyr_fn ssyr = nullptr;
  sspr_fn sspr = nullptr;
  ssyr2_fn ssyr2 = nullptr;
  sspr2_fn sspr2 = nullptr;
};

// Calls visit(symbol, entry) for every kernel of `set`, in the order of the
// members: symbol is the kernel's standard link name ("sgemv_"), the name a
// Level 2 library such as libkestrun-level2-dropin exports, and entry a
// reference to its member of the set (const when the set is).
template <class Set, class Visit>
constexpr void for_each_kernel(Set& set, Visit visit) {
  visit("sgemv_", set.sgemv);
  visit("sgbmv_", set.sgbmv);
  visit("ssymv_", set.ssymv);
  visit("ssbmv_", set.ssbmv);
  visit("sspmv_", set.sspmv);
  visit("strmv_", set.strmv);
  visit("stbmv_", set.stbmv);
  visit("stpmv_", set.stpmv);
  visit("strsv_", set.strsv);
  visit("stbsv_", set.stbsv);
  visit("stpsv_", set.stpsv);
  visit("sger_", set.sger);
  visit("ssyr_", set.ssyr);
  visit("sspr_", set.sspr);
  visit("ssyr2_", set.ssyr2);
  visit("sspr2_", set.sspr2);
}

// The kernels of libkestrun-level2 (kestrun_sgemv_ ...), as linked into the
// calling program.
inline const kernel_set& linked_kernel_set() {
  static constexpr kernel_set kernels{
      kestrun_sgemv_, kestrun_sgbmv_, kestrun_ssymv_, kestrun_ssbmv_,
      kestrun_sspmv_, kestrun_strmv_, kestrun_stbmv_, kestrun_stpmv_,
      kestrun_strsv_, kestrun_stbsv_, kestrun_stpsv_, kestrun_sger_,
      kestrun_ssyr_,  kestrun_sspr_,  kestrun_ssyr2_, kestrun_sspr2_,
  };
  return kernels;
}

}  // namespace kestrun::level2

#endif  // KESTRUN_LEVEL2_KERNEL_SET_H
