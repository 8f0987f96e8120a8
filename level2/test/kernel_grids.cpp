// The table of kernel grids and the helpers shared by the grid functions.
#include "level2/test/kernel_grids.hpp"

#include "level2/test/test_data.hpp"

namespace kestrun::level2::test {

// Supplies the tables of grids that the comparison tests run, and turns a grid's call records into
// flat arrays and one hash. A row pairs a kernel with the function that runs its grid; every_grid
// joins both tables into one parameterised suite, so a name must be unique across the two.
std::span<const kernel_grid> kernel_grids() {
  // Static storage keeps the returned span valid, and lets every_grid take begin() and end() from
  // separate calls.
  static const kernel_grid grids[] = {
      {"sgemv", sgemv_grid, "sgemv"}, {"sgbmv", sgbmv_grid, "sgbmv"},
      {"ssymv", ssymv_grid, "ssymv"}, {"ssbmv", ssbmv_grid, "ssbmv"},
      {"sspmv", sspmv_grid, "sspmv"}, {"strmv", strmv_grid, "strmv"},
      {"stbmv", stbmv_grid, "stbmv"}, {"stpmv", stpmv_grid, "stpmv"},
      {"strsv", strsv_grid, "strsv"}, {"stbsv", stbsv_grid, "stbsv"},
      {"stpsv", stpsv_grid, "stpsv"}, {"sger", sger_grid, "sger"},
      {"ssyr", ssyr_grid, "ssyr"},    {"sspr", sspr_grid, "sspr"},
      {"ssyr2", ssyr2_grid, "ssyr2"}, {"sspr2", sspr2_grid, "sspr2"},
  };
  return grids;
}

std::span<const kernel_grid> wide_band_grids() {
  // Kernels repeat here, so the third field tells the grids apart.
  static const kernel_grid grids[] = {{"ssbmv", ssbmv_wide_band_grid, "ssbmv_wide_band"},
                                      {"sgbmv", sgbmv_widest_walk_grid, "sgbmv_widest_walk"},
                                      {"ssbmv", ssbmv_widest_walk_grid, "ssbmv_widest_walk"},
                                      {"stbmv", stbmv_widest_walk_grid, "stbmv_widest_walk"},
                                      {"stbsv", stbsv_widest_walk_grid, "stbsv_widest_walk"},
                                      {"sgbmv", sgbmv_window_grid, "sgbmv_window"},
                                      {"ssbmv", ssbmv_window_grid, "ssbmv_window"},
                                      {"stbmv", stbmv_window_grid, "stbmv_window"},
                                      {"stbsv", stbsv_window_grid, "stbsv_window"},
                                      {"sgbmv", sgbmv_zero_term_grid, "sgbmv_zero_term"},
                                      {"ssbmv", ssbmv_zero_term_grid, "ssbmv_zero_term"}};
  return grids;
}

// Descriptions do not enter the hash, only array contents.
std::uint64_t hash_records(const std::vector<call_record>& records) {
  // With no records, as when the set lacks the kernel, this starting value is the result.
  std::uint64_t hash = hash_bits({});
  for (const call_record& record : records) {
    // The running hash seeds the next record's.
    hash = hash_bits(record.arrays, hash);
  }
  return hash;
}

// Order fixes the element numbers in failure messages: after arrays of 5 and 3 floats, element 6
// is the second array's index 1. Pointers must not be null or point to record.arrays itself.
void append_arrays(call_record& record, std::initializer_list<const std::vector<float>*> arrays) {
  for (const std::vector<float>* array : arrays) {
    record.arrays.insert(record.arrays.end(), array->begin(), array->end());
  }
}

}  // namespace kestrun::level2::test
