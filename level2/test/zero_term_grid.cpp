// Grids of the band products into y whose terms are all signed zeros: alpha
// and the nonzero x elements are so small (2^-100) that alpha*x underflows to
// +0 or -0, the other x elements are +0 or -0, y holds signed zeros and the
// band holds +1, -1, +0 and -0. Every sum is then a signed zero, and its sign
// is the plain loop's only where each term is added (not the sum of its
// negation subtracted with the wrong zero). sgbmv skips only the columns of
// zero x elements, not those whose alpha*x underflows.
#include <cstdint>
#include <string>
#include <vector>

#include "level2/test/kernel_grids.hpp"
#include "level2/test/test_data.hpp"

namespace kestrun::level2::test {
namespace {

constexpr float tiny = 0x1p-100f;

// n values, each one of the four given with equal odds.
std::vector<float> picks(test_random& random, std::size_t n, const float (&choices)[4]) {
  std::vector<float> v(n);
  for (float& e : v) {
    e = choices[random.next() % 4];
  }
  return v;
}

const float tiny_or_zero[] = {tiny, -tiny, 0.0f, -0.0f};
const float unit_or_zero[] = {1.0f, -1.0f, 0.0f, -0.0f};
const float zeros[] = {0.0f, -0.0f, 0.0f, -0.0f};

}  // namespace

std::vector<call_record> sgbmv_zero_term_grid(const kernel_set& kernels, grid_values) {
  std::vector<call_record> records;
  if (kernels.sgbmv == nullptr) {
    return records;
  }
  test_random random(41);
  struct shape {
    int m, n, kl, ku;
  };
  const int unit = 1;
  const float beta = 1.0f;
  for (const shape s : {shape{203, 203, 16, 16}, shape{203, 203, 32, 32}, shape{190, 210, 20, 3}}) {
    for (const char* trans : {"N", "T"}) {
      for (const float alpha : {tiny, -tiny}) {
        const int lda = s.kl + s.ku + 1;
        const bool no_transpose = trans[0] == 'N';
        std::vector<float> a = picks(random, static_cast<std::size_t>(lda) * s.n, unit_or_zero);
        std::vector<float> x = picks(random, no_transpose ? s.n : s.m, tiny_or_zero);
        std::vector<float> y = picks(random, no_transpose ? s.m : s.n, zeros);

        kernels.sgbmv(trans, &s.m, &s.n, &s.kl, &s.ku, &alpha, a.data(), &lda, x.data(), &unit,
                      &beta, y.data(), &unit, 1);

        call_record record{std::string(trans) + " m " + std::to_string(s.m) + " n " +
                               std::to_string(s.n) + " kl " + std::to_string(s.kl) + " ku " +
                               std::to_string(s.ku) + (alpha > 0 ? " alpha +" : " alpha -"),
                           {}};
        append_arrays(record, {&y});
        records.push_back(std::move(record));
      }
    }
  }
  return records;
}

std::vector<call_record> ssbmv_zero_term_grid(const kernel_set& kernels, grid_values) {
  std::vector<call_record> records;
  if (kernels.ssbmv == nullptr) {
    return records;
  }
  test_random random(42);
  const int n = 203;
  const int unit = 1;
  const float beta = 1.0f;
  for (const int k : {9, 16, 30, 32}) {
    for (const char* uplo : {"U", "L"}) {
      for (const float alpha : {tiny, -tiny}) {
        const int lda = k + 1;
        std::vector<float> a = picks(random, static_cast<std::size_t>(lda) * n, unit_or_zero);
        std::vector<float> x = picks(random, n, tiny_or_zero);
        std::vector<float> y = picks(random, n, zeros);

        kernels.ssbmv(uplo, &n, &k, &alpha, a.data(), &lda, x.data(), &unit, &beta, y.data(), &unit,
                      1);

        call_record record{
            std::string(uplo) + " k " + std::to_string(k) + (alpha > 0 ? " alpha +" : " alpha -"),
            {}};
        append_arrays(record, {&y});
        records.push_back(std::move(record));
      }
    }
  }
  return records;
}

}  // namespace kestrun::level2::test
