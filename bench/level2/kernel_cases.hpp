// The kernel calls the level2 benchmarks measure: each case's storage, the
// arrays of one call (a matrix of order n in that storage, x and y) and the
// call itself, through the library's public kernels.
//
// Counted bytes of a call: the whole matrix for sgemv and sger, one triangle
// for the symmetric, triangular and packed kernels, a band of 32
// off-diagonals for the band kernels (sgbmv kl = ku = 16, the others k = 32);
// read and write for the updates. The forms are named by their options:
// "sgemv/T" is TRANS "T", "strmv/UN" is UPLO "U", TRANS "N" (DIAG is always
// "N").
#ifndef KESTRUN_BENCH_LEVEL2_KERNEL_CASES_HPP
#define KESTRUN_BENCH_LEVEL2_KERNEL_CASES_HPP

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "level2/internal/path_plan.hpp"

namespace kestrun::bench {

inline constexpr int band_off_diagonals = 32;

// The storage of a case's matrix and the part of it a call touches.
enum class form {
  full,           // n x n, lda = n, every element
  full_triangle,  // n x n, lda = n, the upper or the lower triangle
  general_band,   // kl = ku = 16 (32 off-diagonals), lda = 33
  upper_band,     // k = 32, diagonal in array row 32, lda = 33
  lower_band,     // k = 32, diagonal in array row 0, lda = 33
  packed,         // one triangle, packed
};

inline bool is_band(form f) {
  return f == form::general_band || f == form::upper_band || f == form::lower_band;
}

// Arrays of one benchmark: a matrix in its storage form, x and y of length n.
struct workload {
  int n = 0;
  int lda = 0;
  int kl = band_off_diagonals / 2;
  int ku = band_off_diagonals / 2;
  int k = band_off_diagonals;
  std::vector<float> a, x, x_start, y;
};

// The arrays of a call at order n. The matrix holds small off-diagonal
// elements and a unit diagonal, so that repeated products and solves stay
// finite and normal.
workload make_workload(form f, int n);

struct kernel_case {
  const char* name;  // "sgemv/N", "stbsv/UT", "sger"
  form storage;
  bool update;    // the matrix is read and written
  bool resets_x;  // x is overwritten by the kernel and restored before each call
  void (*call)(workload& w);
  // The path the case takes where the processor has eight lanes.
  level2::internal::kernel_path eight_lane_path = level2::internal::kernel_path::four_lanes;
  bool chained = false;  // a solve: its multipliers form one dependent chain
};

// Every kernel with unit increments, the band kernels in every form, the
// others in one or two.
std::span<const kernel_case> kernel_cases();

// The case of that name; the program stops if there is none.
const kernel_case& kernel_case_named(std::string_view name);

// Bytes counted for one call at order n.
std::size_t counted_bytes(const kernel_case& c, int n);

// Seconds per call of the chain of a solve's multipliers (solve_chain.hpp)
// on the workload's x and band elements, `passes` calls a round, the
// fastest of five rounds.
double chain_seconds(const workload& w, int passes);

}  // namespace kestrun::bench

#endif  // KESTRUN_BENCH_LEVEL2_KERNEL_CASES_HPP
