// The pass that scales y by beta before a matrix-vector product accumulates.
#ifndef KESTRUN_LEVEL2_INTERNAL_BETA_PASS_HPP
#define KESTRUN_LEVEL2_INTERNAL_BETA_PASS_HPP

#include "level2/internal/storage.hpp"

namespace kestrun::level2::internal {

// Applies step to each of the length elements y[first], y[first+inc], ...
// A unit increment gets a loop of its own, which the compiler vectorises.
template <typename Step>
inline void for_each_element(float* y, index first, int length, int inc, Step step) {
  if (inc == 1) {
    for (int i = 0; i < length; ++i) {
      step(y[first + i]);
    }
    return;
  }
  index position = first;
  for (int i = 0; i < length; ++i) {
    step(y[position]);
    position += inc;
  }
}

// For the length elements of y at y[first], y[first+inc], ...: unchanged when
// beta is 1; set to +0.0 when beta is 0 (assigned, so NaN and infinities are
// cleared); otherwise multiplied by beta and stored.
inline void scale_by_beta(float beta, float* y, index first, int length, int inc) {
  if (is_one(beta)) {
    return;
  }
  if (is_zero(beta)) {
    for_each_element(y, first, length, inc, [](float& element) { element = 0.0f; });
  } else {
    for_each_element(y, first, length, inc, [beta](float& element) { element = beta * element; });
  }
}

}  // namespace kestrun::level2::internal

#endif  // KESTRUN_LEVEL2_INTERNAL_BETA_PASS_HPP
