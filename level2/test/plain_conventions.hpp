// What every plain rendering of the kernels' loops shares: positions counted
// from 1, the start position of a vector, the exact test against zero.
#ifndef KESTRUN_LEVEL2_TEST_PLAIN_CONVENTIONS_HPP
#define KESTRUN_LEVEL2_TEST_PLAIN_CONVENTIONS_HPP

#include <cstddef>

namespace kestrun::level2::test::plain {

// An array position, counted from 1.
using position = std::ptrdiff_t;

// Start position, from 1, of a vector of length n with increment inc.
inline position start(int n, int inc) {
  return inc > 0 ? 1 : 1 - static_cast<position>(n - 1) * inc;
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wfloat-equal"
inline bool nonzero(float v) { return v != 0.0f; }
#pragma GCC diagnostic pop

}  // namespace kestrun::level2::test::plain

#endif  // KESTRUN_LEVEL2_TEST_PLAIN_CONVENTIONS_HPP
