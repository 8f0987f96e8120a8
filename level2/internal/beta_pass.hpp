// The pass that scales y by beta before a matrix-vector product accumulates.
#ifndef KESTRUN_LEVEL2_INTERNAL_BETA_PASS_HPP
#define KESTRUN_LEVEL2_INTERNAL_BETA_PASS_HPP

#include "level2/internal/storage.hpp"

namespace kestrun::level2::internal {

// For the length elements of y at y[first], y[first+inc], ...: unchanged when
// beta is 1; set to +0.0 when beta is 0 (assigned, so NaN and infinities are
// cleared); otherwise multiplied by beta and stored.
inline void scale_by_beta(float beta, float* y, index first, int length, int inc) {
  if (is_one(beta)) {
    return;
  }
  index position = first;
  if (is_zero(beta)) {
    for (int i = 0; i < length; ++i) {
      y[position] = 0.0f;
      position += inc;
    }
  } else {
    for (int i = 0; i < length; ++i) {
      y[position] = beta * y[position];
      position += inc;
    }
  }
}

}  // namespace kestrun::level2::internal

#endif  // KESTRUN_LEVEL2_INTERNAL_BETA_PASS_HPP
