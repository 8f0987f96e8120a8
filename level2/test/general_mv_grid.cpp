// Call grids of the general matrix-vector products sgemv and sgbmv.
#include <span>
#include <string>

#include "level2/internal/path_thresholds.hpp"
#include "level2/test/kernel_grids.hpp"
#include "level2/test/test_data.hpp"

namespace kestrun::level2::test {
namespace {

const char* const trans_options[] = {"N", "T", "C"};

// alpha and beta of one call: 0 = zero, 1 = one, 2 = random non-zero.
struct scalar_kinds {
  int alpha;
  int beta;
};
const scalar_kinds scalar_cases[] = {{2, 0}, {2, 1}, {2, 2}, {0, 2}};

float scalar_of(int kind, test_random& random) {
  return kind == 0 ? 0.0f : kind == 1 ? 1.0f : 2.0f * random.nonzero_value();
}

std::string describe(const char* trans, int m, int n, int incx, int incy, float alpha, float beta) {
  return std::string("trans ") + trans + " m " + std::to_string(m) + " n " + std::to_string(n) +
         " incx " + std::to_string(incx) + " incy " + std::to_string(incy) + " alpha " +
         std::to_string(alpha) + " beta " + std::to_string(beta);
}

}  // namespace

std::vector<call_record> sgemv_grid(const kernel_set& kernels, grid_values values) {
  std::vector<call_record> records;
  if (kernels.sgemv == nullptr) {
    return records;
  }
  struct shape {
    int m, n;
  };
  const shape shapes[] = {{1, 1}, {4, 3}, {9, 17}, {37, 21}, {6, 40}};
  test_random random(11, values);
  for (const char* trans : trans_options) {
    for (const shape s : shapes) {
      for (int incx : grid_increments) {
        for (int incy : grid_increments) {
          for (const scalar_kinds kinds : scalar_cases) {
            const int lda = s.m + 2;
            const bool no_transpose = trans[0] == 'N';
            const int lenx = no_transpose ? s.n : s.m;
            const int leny = no_transpose ? s.m : s.n;
            std::vector<float> a = random.values(static_cast<std::size_t>(lda) * s.n);
            std::vector<float> x = random.values(vector_extent(lenx, incx));
            std::vector<float> y = random.values(vector_extent(leny, incy));
            const float alpha = scalar_of(kinds.alpha, random);
            const float beta = scalar_of(kinds.beta, random);

            kernels.sgemv(trans, &s.m, &s.n, &alpha, a.data(), &lda, x.data(), &incx, &beta,
                          y.data(), &incy, 1);

            call_record record{describe(trans, s.m, s.n, incx, incy, alpha, beta), {}};
            append_arrays(record, {&y, &a, &x});
            records.push_back(std::move(record));
          }
        }
      }
    }
  }
  return records;
}

namespace {

struct band_shape {
  int m, n, kl, ku;
};

// sgbmv over every option, increment pair and scalar case of each shape.
std::vector<call_record> sgbmv_calls(const kernel_set& kernels, std::uint64_t seed,
                                     grid_values values, std::span<const band_shape> shapes,
                                     std::span<const int> increments) {
  std::vector<call_record> records;
  if (kernels.sgbmv == nullptr) {
    return records;
  }
  test_random random(seed, values);
  for (const char* trans : trans_options) {
    for (const band_shape s : shapes) {
      for (int incx : increments) {
        for (int incy : increments) {
          for (const scalar_kinds kinds : scalar_cases) {
            const int lda = s.kl + s.ku + 2;
            const bool no_transpose = trans[0] == 'N';
            const int lenx = no_transpose ? s.n : s.m;
            const int leny = no_transpose ? s.m : s.n;
            std::vector<float> a = random.values(static_cast<std::size_t>(lda) * s.n);
            std::vector<float> x = random.values(vector_extent(lenx, incx));
            std::vector<float> y = random.values(vector_extent(leny, incy));
            const float alpha = scalar_of(kinds.alpha, random);
            const float beta = scalar_of(kinds.beta, random);

            kernels.sgbmv(trans, &s.m, &s.n, &s.kl, &s.ku, &alpha, a.data(), &lda, x.data(), &incx,
                          &beta, y.data(), &incy, 1);

            call_record record{describe(trans, s.m, s.n, incx, incy, alpha, beta) + " kl " +
                                   std::to_string(s.kl) + " ku " + std::to_string(s.ku),
                               {}};
            append_arrays(record, {&y, &a, &x});
            records.push_back(std::move(record));
          }
        }
      }
    }
  }
  return records;
}

}  // namespace

std::vector<call_record> sgbmv_grid(const kernel_set& kernels, grid_values values) {
  // The last shape has more than 32 consecutive rows whose band columns all
  // lie inside the matrix, and rows below the last column's band.
  const band_shape shapes[] = {{1, 1, 0, 0},    {7, 5, 1, 2},     {9, 13, 0, 3},   {40, 37, 5, 9},
                               {37, 40, 12, 3}, {20, 18, 30, 25}, {110, 90, 7, 10}};
  return sgbmv_calls(kernels, 12, values, shapes, grid_increments);
}

std::vector<call_record> sgbmv_widest_walk_grid(const kernel_set& kernels, grid_values values) {
  // The widest band the eight-lane walks take, and one column more, which
  // they leave to the four-lane paths.
  constexpr int most = internal::band_walk_columns_most;
  constexpr int n = most + 44;
  const band_shape shapes[] = {{n, n, (most - 1) / 2, most / 2}, {n, n, most / 2, most / 2}};
  return sgbmv_calls(kernels, 13, values, shapes, unit_increment);
}

std::vector<call_record> sgbmv_window_grid(const kernel_set& kernels, grid_values values) {
  // Bands the column window takes (kl + ku from 8 to 64), with every count
  // of window vectors, either masking of the last ones, more rows than
  // columns and fewer, and one band past them.
  const band_shape shapes[] = {{203, 203, 32, 32}, {203, 203, 31, 33}, {203, 203, 33, 32},
                               {150, 203, 0, 8},   {203, 150, 8, 0},   {203, 203, 1, 30},
                               {190, 210, 20, 3},  {120, 203, 40, 17}, {210, 97, 12, 12}};
  return sgbmv_calls(kernels, 14, values, shapes, unit_increment);
}

}  // namespace kestrun::level2::test
