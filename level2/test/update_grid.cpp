// Call grids of the rank-one and rank-two updates: sger, ssyr, sspr, ssyr2,
// sspr2.
#include <string>
#include <vector>

#include "level2/test/kernel_grids.hpp"
#include "level2/test/matrix_forms.hpp"
#include "level2/test/test_data.hpp"

namespace kestrun::level2::test {
namespace {

constexpr int orders[] = {1, 2, 5, 16, 37};

// A random non-zero alpha, and zero (the quick return).
float alpha_of(int kind, test_random& random) {
  return kind == 0 ? 2.0f * random.nonzero_value() : 0.0f;
}

// A vector of length n with increment inc: gaps and two elements of padding
// NaN.
std::vector<float> padded_vector(test_random& random, int n, int inc) {
  std::vector<float> v = spread(random.values(n), inc, quiet_nan());
  v.insert(v.end(), 2, quiet_nan());
  return v;
}

// Every option, order and increment (both vectors for rank two); the
// triangle not named and the padding rows hold NaN.
template <class Call>
std::vector<call_record> symmetric_update_grid(bool packed, bool rank2, std::uint64_t seed,
                                               grid_values values, Call call) {
  std::vector<call_record> records;
  test_random random(seed, values);
  const std::vector<int> y_increments =
      rank2 ? std::vector<int>(std::begin(grid_increments), std::end(grid_increments))
            : std::vector<int>{1};
  for (int n : orders) {
    const int lda = n + 2;
    for (int incx : grid_increments) {
      for (int incy : y_increments) {
        for (const char* uplo : {"U", "L"}) {
          for (int alpha_kind : {0, 1}) {
            const bool upper = uplo[0] == 'U';
            const square_matrix m = random_matrix(random, n, 1.0f, false);
            std::vector<float> a =
                packed ? packed_form(m, upper) : full_form(m, upper, lda, quiet_nan());
            std::vector<float> x = padded_vector(random, n, incx);
            std::vector<float> y = padded_vector(random, n, incy);
            const float alpha = alpha_of(alpha_kind, random);

            call(uplo, n, alpha, x.data(), incx, y.data(), incy, a.data(), lda);

            call_record record{std::string(uplo) + " n " + std::to_string(n) + " incx " +
                                   std::to_string(incx) + " incy " + std::to_string(incy) +
                                   " alpha " + std::to_string(alpha),
                               {}};
            append_arrays(record, {&a, &x, &y});
            records.push_back(std::move(record));
          }
        }
      }
    }
  }
  return records;
}

}  // namespace

std::vector<call_record> sger_grid(const kernel_set& kernels, grid_values values) {
  std::vector<call_record> records;
  if (kernels.sger == nullptr) {
    return records;
  }
  test_random random(31, values);
  for (int m : orders) {
    for (int n : {1, 3, 8, 21}) {
      const int lda = m + 3;
      for (int incx : grid_increments) {
        for (int incy : grid_increments) {
          for (int alpha_kind : {0, 1}) {
            std::vector<float> a(static_cast<std::size_t>(lda) * n, quiet_nan());
            for (int j = 0; j < n; ++j) {
              for (int i = 0; i < m; ++i) {
                a[static_cast<std::size_t>(j) * lda + i] = random.value();
              }
            }
            std::vector<float> x = padded_vector(random, m, incx);
            std::vector<float> y = padded_vector(random, n, incy);
            const float alpha = alpha_of(alpha_kind, random);

            kernels.sger(&m, &n, &alpha, x.data(), &incx, y.data(), &incy, a.data(), &lda);

            call_record record{"m " + std::to_string(m) + " n " + std::to_string(n) + " incx " +
                                   std::to_string(incx) + " incy " + std::to_string(incy) +
                                   " alpha " + std::to_string(alpha),
                               {}};
            append_arrays(record, {&a, &x, &y});
            records.push_back(std::move(record));
          }
        }
      }
    }
  }
  return records;
}

std::vector<call_record> ssyr_grid(const kernel_set& kernels, grid_values values) {
  if (kernels.ssyr == nullptr) {
    return {};
  }
  return symmetric_update_grid(
      false, false, 32, values,
      [&](const char* uplo, int n, float alpha, float* x, int incx, float*, int, float* a,
          int lda) { kernels.ssyr(uplo, &n, &alpha, x, &incx, a, &lda, 1); });
}

std::vector<call_record> sspr_grid(const kernel_set& kernels, grid_values values) {
  if (kernels.sspr == nullptr) {
    return {};
  }
  return symmetric_update_grid(
      true, false, 33, values,
      [&](const char* uplo, int n, float alpha, float* x, int incx, float*, int, float* a, int) {
        kernels.sspr(uplo, &n, &alpha, x, &incx, a, 1);
      });
}

std::vector<call_record> ssyr2_grid(const kernel_set& kernels, grid_values values) {
  if (kernels.ssyr2 == nullptr) {
    return {};
  }
  return symmetric_update_grid(
      false, true, 34, values,
      [&](const char* uplo, int n, float alpha, float* x, int incx, float* y, int incy, float* a,
          int lda) { kernels.ssyr2(uplo, &n, &alpha, x, &incx, y, &incy, a, &lda, 1); });
}

std::vector<call_record> sspr2_grid(const kernel_set& kernels, grid_values values) {
  if (kernels.sspr2 == nullptr) {
    return {};
  }
  return symmetric_update_grid(
      true, true, 35, values,
      [&](const char* uplo, int n, float alpha, float* x, int incx, float* y, int incy, float* a,
          int) { kernels.sspr2(uplo, &n, &alpha, x, &incx, y, &incy, a, 1); });
}

}  // namespace kestrun::level2::test
