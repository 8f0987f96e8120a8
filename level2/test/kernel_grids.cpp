// The table of kernel grids and the helpers shared by the grid functions.
#include "level2/test/kernel_grids.hpp"

#include "level2/test/test_data.hpp"

namespace kestrun::level2::test {

std::span<const kernel_grid> kernel_grids() {
  static const kernel_grid grids[] = {
      {"sgemv", sgemv_grid}, {"sgbmv", sgbmv_grid}, {"ssymv", ssymv_grid}, {"ssbmv", ssbmv_grid},
      {"sspmv", sspmv_grid}, {"strmv", strmv_grid}, {"stbmv", stbmv_grid}, {"stpmv", stpmv_grid},
      {"strsv", strsv_grid}, {"stbsv", stbsv_grid}, {"stpsv", stpsv_grid}, {"sger", sger_grid},
      {"ssyr", ssyr_grid},   {"sspr", sspr_grid},   {"ssyr2", ssyr2_grid}, {"sspr2", sspr2_grid},
  };
  return grids;
}

std::span<const kernel_grid> wide_band_grids() {
  static const kernel_grid grids[] = {
      {"ssbmv", ssbmv_wide_band_grid},   {"sgbmv", sgbmv_widest_walk_grid},
      {"ssbmv", ssbmv_widest_walk_grid}, {"stbmv", stbmv_widest_walk_grid},
      {"stbsv", stbsv_widest_walk_grid}, {"sgbmv", sgbmv_window_grid},
      {"ssbmv", ssbmv_window_grid},      {"stbmv", stbmv_window_grid},
      {"stbsv", stbsv_window_grid},      {"sgbmv", sgbmv_zero_term_grid},
      {"ssbmv", ssbmv_zero_term_grid}};
  return grids;
}

std::uint64_t hash_records(const std::vector<call_record>& records) {
  std::uint64_t hash = hash_bits({});
  for (const call_record& record : records) {
    hash = hash_bits(record.arrays, hash);
  }
  return hash;
}

void append_arrays(call_record& record, std::initializer_list<const std::vector<float>*> arrays) {
  for (const std::vector<float>* array : arrays) {
    record.arrays.insert(record.arrays.end(), array->begin(), array->end());
  }
}

}  // namespace kestrun::level2::test
