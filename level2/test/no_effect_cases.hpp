// The two checks every product family makes on its table of calls without
// effect (invalid arguments, and the quick return ALPHA = 0, BETA = 1).
// Each case of a table has a `what` text and a `call` whose run(a, x, y)
// makes the call.
#ifndef KESTRUN_LEVEL2_TEST_NO_EFFECT_CASES_HPP
#define KESTRUN_LEVEL2_TEST_NO_EFFECT_CASES_HPP

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "level2/test/test_data.hpp"

namespace kestrun::level2::test {

// Every array stays as it was, bit for bit, a NaN at y[nan_at] included.
template <class Cases>
void expect_arrays_untouched(const Cases& cases, std::size_t nan_at) {
  test_random random(1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<float> a = random.values(64);
    const std::vector<float> x = random.values(16);
    std::vector<float> y = random.values(16);
    y[nan_at] = quiet_nan();
    const std::vector<float> y_before = y;

    c.call.run(a.data(), x.data(), y.data());

    EXPECT_TRUE(same_bits(y, y_before));
  }
}

// No array is read: with null arrays any access would fault.
template <class Cases>
void expect_no_array_read(const Cases& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);

    c.call.run(nullptr, nullptr, nullptr);
  }
}

}  // namespace kestrun::level2::test

#endif  // KESTRUN_LEVEL2_TEST_NO_EFFECT_CASES_HPP
