// Reproducible test data (sbeg, smake) and the exact comparisons (sdiff, lse)
// of the conformance program.
//
// Single-precision rounding is forced through volatile stores: on x87 the
// arithmetic keeps 64-bit mantissas in registers, and only a store to a float
// in memory rounds to 24 bits. Sums that must be rounded once are formed in
// double, where they are exact for every operand the program uses.
#include "blas2test/test_data.h"

#include "blas2test/single_rounding.h"

namespace kestrun::blas2test {

namespace {

// Single-precision number nearest to 1/3.
constexpr float one_third = 0.33333334F;

}  // namespace

float sbeg(generator_state& generator, float s) {
  if (s < 0.0F) {
    generator.mi = 891;
    generator.mj = 457;
    generator.i = 7;
    generator.j = 7;
    generator.aj = 0.0F;
    return 0.0F;
  }
  if (s > 0.0F) {
    generator.j = (generator.j * generator.mj) % 997;
    generator.aj = static_cast<float>(generator.j - 498);
  }
  generator.i = (generator.i * generator.mi) % 1000;
  generator.ai = static_cast<float>(generator.i - 500);
  // aj*s is exact in double (9 by 24 bits), so the sum is rounded once.
  return internal::to_single(static_cast<double>(generator.aj) * s + generator.ai);
}

void smake(generator_state& kept, float* a, int m, int n, int lda, bool reset, float transl) {
  if (reset) {
    sbeg(kept, -1.0F);
  }
  int counter = 0;
  for (int r = 0; r < m; ++r) {
    for (int c = 0; c < n; ++c) {
      ++counter;
      if (counter % 5 == 0) {
        sbeg(kept, 0.0F);
      }
      const float v = sbeg(kept, 0.0F);
      // v and transl are integers below 1024 in magnitude: the double sum is exact.
      a[static_cast<long>(c) * lda + r] =
          internal::to_single(static_cast<double>(v) - transl + one_third);
    }
  }
}

float sdiff(float x, float y) {
  volatile float difference = x - y;
  return difference;
}

// The program's exact floating-point comparisons: unchanged arguments must
// equal their saved copies bit for bit in value.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wfloat-equal"

namespace {

template <typename element, typename equal_fn>
bool leading_parts_equal(const element* a1, const element* a2, int m, int n, int lda,
                         equal_fn equal) {
  for (int c = 0; c < n; ++c) {
    for (int r = 0; r < m; ++r) {
      const long position = static_cast<long>(c) * lda + r;
      if (!equal(a1[position], a2[position])) {
        return false;
      }
    }
  }
  return true;
}

}  // namespace

bool lse(const float* a1, const float* a2, int m, int n, int lda) {
  return leading_parts_equal(a1, a2, m, n, lda, [](float x, float y) { return x == y; });
}

#pragma GCC diagnostic pop

}  // namespace kestrun::blas2test
