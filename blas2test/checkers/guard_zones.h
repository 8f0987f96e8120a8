// The arrays a kernel receives, each between guard zones: one page of guard
// before and after the 4096 positions of its region, and every position of
// the region that holds no element of the case filled with the same guard
// pattern. A kernel that writes outside the elements of an array changes the
// pattern, and the protocol reports that argument.
#ifndef KESTRUN_BLAS2TEST_CHECKERS_GUARD_ZONES_H
#define KESTRUN_BLAS2TEST_CHECKERS_GUARD_ZONES_H

#include <array>
#include <cstdint>

namespace kestrun::blas2test::internal {

// One 4 KiB page of single-precision positions.
inline constexpr int guard_length = 1024;
inline constexpr int guarded_region_length = 4096;

// The guard pattern: a quiet NaN with a recognisable payload, so that a
// kernel that reads a guarded position and uses it spoils its result.
inline constexpr std::uint32_t guard_pattern = 0x7FF0A5A5u;

class guarded_array {
 public:
  guarded_array();

  // Position 0 of the region, as the kernel receives it.
  float* data() { return storage_.data() + guard_length; }

  // Puts an element in at zero-based `position` of the region.
  void place(int position, float value) { data()[position] = value; }
  // Takes the element at `position` out and puts the pattern back there.
  float take(int position);

  // Whether `position` holds exactly the bits of `value`.
  bool holds(int position, float value) const;

  // Whether every position, guards included, holds the pattern. When one does
  // not, the whole array is filled with the pattern again.
  bool intact();

 private:
  alignas(4096) std::array<float, guard_length + guarded_region_length + guard_length> storage_;
};

// The matrix, x and y as the kernels receive them (a checker call's own).
struct guarded_arguments {
  guarded_array matrix;
  guarded_array x;
  guarded_array y;
};

}  // namespace kestrun::blas2test::internal

#endif  // KESTRUN_BLAS2TEST_CHECKERS_GUARD_ZONES_H
