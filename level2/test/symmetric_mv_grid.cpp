// Call grids of the symmetric matrix-vector products ssymv, ssbmv and sspmv.
#include <string>

#include "level2/internal/path_thresholds.hpp"
#include "level2/internal/storage.hpp"
#include "level2/test/kernel_grids.hpp"
#include "level2/test/test_data.hpp"

namespace kestrun::level2::test {
namespace {

const char* const uplo_options[] = {"U", "L"};
// Order 80 has runs of 32 rows whose band columns all lie inside the matrix.
const int orders[] = {1, 4, 9, 17, 33, 80};
// Wide bands at orders where the eight-lane band paths run whole tiles of
// eight rows and columns inside the band, away from its edges.
const int wide_band_orders[] = {48, 120};

struct scalar_kinds {
  int alpha;  // 0 = zero, 1 = one, 2 = random non-zero
  int beta;
};
const scalar_kinds scalar_cases[] = {{2, 0}, {2, 1}, {2, 2}, {0, 2}};

float scalar_of(int kind, test_random& random) {
  return kind == 0 ? 0.0f : kind == 1 ? 1.0f : 2.0f * random.nonzero_value();
}

std::string describe(const char* uplo, int n, int incx, int incy, float alpha, float beta) {
  return std::string("uplo ") + uplo + " n " + std::to_string(n) + " incx " + std::to_string(incx) +
         " incy " + std::to_string(incy) + " alpha " + std::to_string(alpha) + " beta " +
         std::to_string(beta);
}

// Calls call(uplo, n, extra, incx, incy, alpha, beta, x, y) over the grid and
// records y, the matrix array and x.
template <typename Call>
std::vector<call_record> symmetric_grid(std::uint64_t seed, grid_values values,
                                        std::span<const int> grid_orders,
                                        std::span<const int> extras,
                                        std::span<const int> increments, Call call) {
  std::vector<call_record> records;
  test_random random(seed, values);
  for (const char* uplo : uplo_options) {
    for (const int n : grid_orders) {
      for (const int extra : extras) {
        for (int incx : increments) {
          for (int incy : increments) {
            for (const scalar_kinds kinds : scalar_cases) {
              std::vector<float> x = random.values(vector_extent(n, incx));
              std::vector<float> y = random.values(vector_extent(n, incy));
              const float alpha = scalar_of(kinds.alpha, random);
              const float beta = scalar_of(kinds.beta, random);

              std::vector<float> a;
              std::string what = call(random, uplo, n, extra, &alpha, x, incx, &beta, y, incy, a);

              call_record record{describe(uplo, n, incx, incy, alpha, beta) + what, {}};
              append_arrays(record, {&y, &a, &x});
              records.push_back(std::move(record));
            }
          }
        }
      }
    }
  }
  return records;
}

const int no_extra[] = {0};

}  // namespace

std::vector<call_record> ssymv_grid(const kernel_set& kernels, grid_values values) {
  if (kernels.ssymv == nullptr) {
    return {};
  }
  return symmetric_grid(21, values, orders, no_extra, grid_increments,
                        [&](test_random& random, const char* uplo, int n, int, const float* alpha,
                            std::vector<float>& x, int incx, const float* beta,
                            std::vector<float>& y, int incy, std::vector<float>& a) {
                          const int lda = n + 1;
                          a = random.values(static_cast<std::size_t>(lda) * n);
                          kernels.ssymv(uplo, &n, alpha, a.data(), &lda, x.data(), &incx, beta,
                                        y.data(), &incy, 1);
                          return std::string();
                        });
}

namespace {

// ssbmv on a band of k off-diagonals (k < 0: n - 1; clipped to n - 1).
std::vector<call_record> ssbmv_calls(const kernel_set& kernels, std::uint64_t seed,
                                     grid_values values, std::span<const int> grid_orders,
                                     std::span<const int> widths, std::span<const int> increments) {
  if (kernels.ssbmv == nullptr) {
    return {};
  }
  return symmetric_grid(seed, values, grid_orders, widths, increments,
                        [&](test_random& random, const char* uplo, int n, int width,
                            const float* alpha, std::vector<float>& x, int incx, const float* beta,
                            std::vector<float>& y, int incy, std::vector<float>& a) {
                          const int k = width < 0 || width > n - 1 ? n - 1 : width;
                          const int lda = k + 2;
                          a = random.values(static_cast<std::size_t>(lda) * n);
                          kernels.ssbmv(uplo, &n, &k, alpha, a.data(), &lda, x.data(), &incx, beta,
                                        y.data(), &incy, 1);
                          return " k " + std::to_string(k);
                        });
}

}  // namespace

std::vector<call_record> ssbmv_grid(const kernel_set& kernels, grid_values values) {
  // Band widths as a share of the order: 0, 2, 9 and n-1 off-diagonals.
  const int widths[] = {0, 2, 9, -1};
  return ssbmv_calls(kernels, 22, values, orders, widths, grid_increments);
}

std::vector<call_record> ssbmv_wide_band_grid(const kernel_set& kernels, grid_values values) {
  const int widths[] = {15, 32, 47};
  return ssbmv_calls(kernels, 24, values, wide_band_orders, widths, grid_increments);
}

std::vector<call_record> ssbmv_widest_walk_grid(const kernel_set& kernels, grid_values values) {
  // The widest band the eight-lane walks take (k + 1 columns), and one
  // column more, which they leave to the four-lane paths.
  constexpr int most = internal::band_walk_columns_most;
  const int order[] = {most + 44};
  const int widths[] = {most - 1, most};
  return ssbmv_calls(kernels, 25, values, order, widths, unit_increment);
}

std::vector<call_record> ssbmv_window_grid(const kernel_set& kernels, grid_values values) {
  // Bands the column window takes (8 to 64 off-diagonals), with every count
  // of window vectors, the group's own rows in one vector or two, and one
  // band past them.
  const int order[] = {203};
  const int widths[] = {8, 9, 15, 16, 17, 30, 31, 32, 33, 47, 56, 63, 64, 65};
  return ssbmv_calls(kernels, 26, values, order, widths, unit_increment);
}

std::vector<call_record> sspmv_grid(const kernel_set& kernels, grid_values values) {
  if (kernels.sspmv == nullptr) {
    return {};
  }
  return symmetric_grid(23, values, orders, no_extra, grid_increments,
                        [&](test_random& random, const char* uplo, int n, int, const float* alpha,
                            std::vector<float>& x, int incx, const float* beta,
                            std::vector<float>& y, int incy, std::vector<float>& a) {
                          a = random.values(static_cast<std::size_t>(internal::packed_size(n)) + 2);
                          kernels.sspmv(uplo, &n, alpha, a.data(), x.data(), &incx, beta, y.data(),
                                        &incy, 1);
                          return std::string();
                        });
}

}  // namespace kestrun::level2::test
