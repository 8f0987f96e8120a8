// Rounding to single precision at the points where the program stores a value,
// also on arithmetic units that keep wider intermediates (x87).
#ifndef KESTRUN_BLAS2TEST_SINGLE_ROUNDING_H
#define KESTRUN_BLAS2TEST_SINGLE_ROUNDING_H

namespace kestrun::blas2test::internal {

// `value` rounded once to the nearest single-precision number. The store
// through a volatile float forces the rounding: without it an x87 build may
// keep the value in an 80-bit register and round later, or never.
inline float to_single(double value) {
  volatile float stored = static_cast<float>(value);
  return stored;
}

}  // namespace kestrun::blas2test::internal

#endif  // KESTRUN_BLAS2TEST_SINGLE_ROUNDING_H
