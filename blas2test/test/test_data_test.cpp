// sbeg, smake, sdiff and the exact comparisons on the values their contract gives.
#include "blas2test/test_data.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

namespace kestrun::blas2test {
namespace {

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wfloat-equal"  // the values are exact by contract

// Each draw sets i to i * 891 % 1000 and returns i - 500. From the restart value 7, 6237 leaves
// 237, hence -263; then 211167 leaves 167, hence -333.
TEST(Sbeg, RestartThenSixDrawsGiveTheKnownSequence) {
  generator_state kept;
  EXPECT_EQ(sbeg(kept, -1.0F), 0.0F);

  const std::array<float, 6> expected = {-263, -333, 297, -373, -343, 387};
  for (std::size_t k = 0; k < expected.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(sbeg(kept, 0.0F), expected[k]);
  }
}

TEST(Sbeg, PositiveArgumentAdvancesTheSecondSequence) {
  generator_state kept;
  for (const float s : {1.0F, 0.5F, 3.0F}) {
    SCOPED_TRACE(s);
    sbeg(kept, -1.0F);

    // After the restart j goes from 7 to 7 * 457 % 997 = 208, so aj is 208 - 498 = -290, while ai
    // is the first draw, -263.
    EXPECT_EQ(sbeg(kept, s), -290.0F * s - 263.0F);
  }
}

TEST(Sbeg, IRunsThroughItsPeriodOfFifty) {
  generator_state kept;
  sbeg(kept, -1.0F);
  std::array<float, 50> first{};
  for (float& v : first) {
    v = sbeg(kept, 0.0F);
  }
  // These fifty draws follow without a restart, so they match only if i is back at 7 after fifty
  // steps.
  for (std::size_t k = 0; k < first.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(sbeg(kept, 0.0F), first[k]);
  }
  EXPECT_EQ(first[6], -183.0F);
  EXPECT_EQ(first[9], 807.0F - 500.0F);
}

TEST(Smake, TwoByThreeMatrixDrawsRowByRowSkippingTheFifthValue) {
  generator_state kept;
  // Eight elements suffice for lda = 3: the last one written, row 2 of column 3, has index 2 * 3 +
  // 1 = 7.
  std::array<float, 8> a{};
  a.fill(99.0F);
  constexpr int lda = 3;

  smake(kept, a.data(), 2, 3, lda, true, 0.0F);

  const float third = 0.33333334F;
  const auto at = [&](int r, int c) { return a[(c - 1) * lda + (r - 1)]; };
  EXPECT_EQ(at(1, 1), -263.0F + third);
  EXPECT_EQ(at(1, 2), -333.0F + third);
  EXPECT_EQ(at(1, 3), 297.0F + third);
  EXPECT_EQ(at(2, 1), -373.0F + third);
  // The fifth element discards the fifth draw, -343, and takes the sixth, 387.
  EXPECT_EQ(at(2, 2), 387.0F + third);
  EXPECT_EQ(at(2, 3), -183.0F + third);
  // Row 3 of each column lies between m and lda and is not touched.
  EXPECT_EQ(at(3, 1), 99.0F);
  EXPECT_EQ(at(3, 2), 99.0F);
}

// The literal 0.3333333432674408 is the float 0.33333334F as a double, so the cast is the only
// rounding in the expected value.
TEST(Smake, TranslationIsSubtractedBeforeTheSingleRounding) {
  generator_state kept;
  std::array<float, 1> a{};

  smake(kept, a.data(), 1, 1, 1, true, 500.0F);

  // -263 - 500 + 1/3 rounded once: the nearest float to -762.6666...
  EXPECT_EQ(a[0], static_cast<float>(-763.0 + 0.3333333432674408));
}

TEST(Smake, EmptyShapeWritesNothingButStillRestarts) {
  generator_state kept;
  sbeg(kept, -1.0F);
  sbeg(kept, 0.0F);
  std::array<float, 4> a{};
  a.fill(7.0F);

  smake(kept, a.data(), 0, 3, 1, true, 0.0F);
  smake(kept, a.data(), 3, 0, 3, false, 0.0F);

  EXPECT_EQ(a, (std::array<float, 4>{7.0F, 7.0F, 7.0F, 7.0F}));
  // The call with n = 0 neither restarts nor draws, so this is the first value after the restart
  // made with m = 0; without that restart it would be -333.
  EXPECT_EQ(sbeg(kept, 0.0F), -263.0F);
}

TEST(Smake, SequenceContinuesAcrossCallsWithoutReset) {
  generator_state kept;
  std::array<float, 6> together{};
  smake(kept, together.data(), 1, 6, 1, true, 0.0F);

  std::array<float, 6> split{};
  smake(kept, split.data(), 1, 4, 1, true, 0.0F);
  smake(kept, split.data() + 4, 1, 2, 1, false, 0.0F);

  // The counter restarts per call: the second call takes the value the
  // single call discards before its fifth element.
  EXPECT_EQ(together[4], 387.0F + 0.33333334F);
  EXPECT_EQ(split[4], -343.0F + 0.33333334F);
  EXPECT_EQ(split[5], 387.0F + 0.33333334F);
}

TEST(Sdiff, SeesTheLastBitOfSinglePrecision) {
  // 2^-23 is the gap between 1 and the next float; 1 + 2^-24 lies halfway and rounds to the even
  // neighbour, 1. The volatile stores force that rounding before sdiff gets the values.
  volatile float one_plus_23 = 1.0F + std::ldexp(1.0F, -23);
  volatile float one_plus_24 = 1.0F + std::ldexp(1.0F, -24);

  EXPECT_EQ(sdiff(one_plus_23, 1.0F), std::ldexp(1.0F, -23));
  EXPECT_EQ(sdiff(one_plus_24, 1.0F), 0.0F);
}

TEST(Sdiff, RoundsTheDifferenceToSinglePrecision) {
  // 1 - 2^-30 is not a float: it rounds to 1, so the difference with 1 is 0.
  EXPECT_EQ(sdiff(1.0F, std::ldexp(1.0F, -30)), 1.0F);
  // Floats just below 2^26 are 4 apart, so 2^26 - 1 rounds back up to 2^26.
  EXPECT_EQ(sdiff(std::ldexp(1.0F, 26), 1.0F), std::ldexp(1.0F, 26));
}

#pragma GCC diagnostic pop

TEST(Lse, ComparesOnlyTheLeadingPart) {
  constexpr int lda = 3;
  const std::array<float, 9> a{1, 2, 3, 4, 5, 6, 7, 8, 9};
  std::array<float, 9> b = a;
  b[2] = 30;  // row 3 of column 1: between m = 2 and lda
  b[6] = 70;  // column 3: beyond n = 2

  // With m = n = 2 only indices 0, 1, 3 and 4 are compared; m = 3 brings in index 2, and n = 3
  // brings in index 6.
  EXPECT_TRUE(lse(a.data(), b.data(), 2, 2, lda));
  EXPECT_FALSE(lse(a.data(), b.data(), 3, 2, lda));
  EXPECT_FALSE(lse(a.data(), b.data(), 2, 3, lda));
}

TEST(Lse, EmptyShapeIsEqualWithoutReading) {
  EXPECT_TRUE(lse(nullptr, nullptr, 0, 5, 1));
  EXPECT_TRUE(lse(nullptr, nullptr, 5, -1, 5));
}

TEST(Lse, SignedZerosAreEqualAndNanEqualsNothing) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::array<float, 2> zeros{0.0F, -0.0F};
  const std::array<float, 2> flipped{-0.0F, 0.0F};
  const std::array<float, 1> not_a_number{nan};

  EXPECT_TRUE(lse(zeros.data(), flipped.data(), 2, 1, 2));
  // Even an array compared with itself fails here, because elements are compared by value with ==,
  // not by address or bytes.
  EXPECT_FALSE(lse(not_a_number.data(), not_a_number.data(), 1, 1, 1));
}

}  // namespace
}  // namespace kestrun::blas2test
