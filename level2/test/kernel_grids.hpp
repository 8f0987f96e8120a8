// Grids of kernel calls on reproducible random data, one per kernel: every
// option, the increments -2, -1, 0, 1 and 2, several shapes and scalar pairs.
// Running a grid with two kernel sets and comparing the records bit for bit
// shows that two renderings of a kernel store the same values; hashing the
// records of one set compares builds with each other.
//
// To add a kernel: write its grid function (in the family's *_grid.cpp) and
// add a line to the table in kernel_grids.cpp.
#ifndef KESTRUN_LEVEL2_TEST_KERNEL_GRIDS_HPP
#define KESTRUN_LEVEL2_TEST_KERNEL_GRIDS_HPP

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include <kestrun/level2_kernel_set.h>
#include "level2/test/test_data.hpp"

namespace kestrun::level2::test {

// One call: what was called, and every array it was given (outputs and
// inputs, padding included) as they were after the call.
struct call_record {
  std::string description;
  std::vector<float> arrays;
};

// Runs the whole grid of one kernel with the set's entry for it, on data of
// the given kind; returns no records when the set lacks that kernel.
using grid_runner = std::vector<call_record> (*)(const kernel_set&, grid_values);

struct kernel_grid {
  const char* kernel;
  grid_runner run;
  // The grid's name in test names and messages: the kernel's for the grids
  // of kernel_grids(), the kernel's and the grid's for the others.
  const char* name;
};

// A grid in test messages: its name.
inline void PrintTo(const kernel_grid& grid, std::ostream* out) { *out << grid.name; }

// Every kernel's grid, in the order of the kernel list.
std::span<const kernel_grid> kernel_grids();

// Further grids that only compare renderings of a kernel (no recorded hash):
// wide bands at larger orders, where the eight-lane band paths run whole
// tiles inside the band, bands on either side of the widest that the
// eight-lane walks take, the bands of the column windows, and band products
// whose terms are all signed zeros.
std::span<const kernel_grid> wide_band_grids();

// Hash of all records of a grid run (see hash_bits in test_data.hpp).
std::uint64_t hash_records(const std::vector<call_record>& records);

// Helpers for writing grids.
inline constexpr int grid_increments[] = {-2, -1, 0, 1, 2};
// For grids of paths that only unit increments take.
inline constexpr int unit_increment[] = {1};

// Elements of a vector of length n with increment inc, plus two padding
// elements that a kernel must not touch.
inline std::size_t vector_extent(int n, int inc) {
  return 1 + static_cast<std::size_t>(n - 1) * static_cast<std::size_t>(inc < 0 ? -inc : inc) + 2;
}

// Appends the arrays to the record, in order.
void append_arrays(call_record& record, std::initializer_list<const std::vector<float>*> arrays);

// Grid functions of the families.
std::vector<call_record> sgemv_grid(const kernel_set& kernels, grid_values values);
std::vector<call_record> sgbmv_grid(const kernel_set& kernels, grid_values values);
std::vector<call_record> sgbmv_widest_walk_grid(const kernel_set& kernels, grid_values values);
std::vector<call_record> sgbmv_window_grid(const kernel_set& kernels, grid_values values);
std::vector<call_record> sgbmv_zero_term_grid(const kernel_set& kernels, grid_values values);
std::vector<call_record> ssymv_grid(const kernel_set& kernels, grid_values values);
std::vector<call_record> ssbmv_grid(const kernel_set& kernels, grid_values values);
std::vector<call_record> ssbmv_wide_band_grid(const kernel_set& kernels, grid_values values);
std::vector<call_record> ssbmv_widest_walk_grid(const kernel_set& kernels, grid_values values);
std::vector<call_record> ssbmv_window_grid(const kernel_set& kernels, grid_values values);
std::vector<call_record> ssbmv_zero_term_grid(const kernel_set& kernels, grid_values values);
std::vector<call_record> sspmv_grid(const kernel_set& kernels, grid_values values);
std::vector<call_record> strmv_grid(const kernel_set& kernels, grid_values values);
std::vector<call_record> stbmv_grid(const kernel_set& kernels, grid_values values);
std::vector<call_record> stbmv_widest_walk_grid(const kernel_set& kernels, grid_values values);
std::vector<call_record> stbmv_window_grid(const kernel_set& kernels, grid_values values);
std::vector<call_record> stpmv_grid(const kernel_set& kernels, grid_values values);
std::vector<call_record> strsv_grid(const kernel_set& kernels, grid_values values);
std::vector<call_record> stbsv_grid(const kernel_set& kernels, grid_values values);
std::vector<call_record> stbsv_widest_walk_grid(const kernel_set& kernels, grid_values values);
std::vector<call_record> stbsv_window_grid(const kernel_set& kernels, grid_values values);
std::vector<call_record> stpsv_grid(const kernel_set& kernels, grid_values values);
std::vector<call_record> sger_grid(const kernel_set& kernels, grid_values values);
std::vector<call_record> ssyr_grid(const kernel_set& kernels, grid_values values);
std::vector<call_record> sspr_grid(const kernel_set& kernels, grid_values values);
std::vector<call_record> ssyr2_grid(const kernel_set& kernels, grid_values values);
std::vector<call_record> sspr2_grid(const kernel_set& kernels, grid_values values);

}  // namespace kestrun::level2::test

#endif  // KESTRUN_LEVEL2_TEST_KERNEL_GRIDS_HPP
