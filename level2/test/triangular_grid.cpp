// Call grids of the triangular products and solves: strmv, stbmv, stpmv,
// strsv, stbsv, stpsv.
#include <span>
#include <string>
#include <vector>

#include "level2/internal/path_thresholds.hpp"
#include "level2/test/kernel_grids.hpp"
#include "level2/test/matrix_forms.hpp"
#include <kestrun/level2_storage_forms.h>
#include "level2/test/test_data.hpp"

namespace kestrun::level2::test {
namespace {

using storage = level2::storage_form;

// Orders around the fast paths' block of eight columns and four rows, and
// beyond the column length (64) from which the "N" forms go in blocks.
constexpr int orders[] = {1, 2, 3, 4, 7, 8, 9, 16, 17, 25, 40, 71, 150};

// Band widths for order n: none, narrow, about the block width, about the
// column length from which the "N" forms go in blocks, and reaching or
// exceeding the whole triangle.
std::vector<int> band_widths(int n) {
  std::vector<int> widths;
  for (int k : {0, 1, 3, 7, 8, 9, 63, 66, n - 1, n + 2}) {
    if (k >= 0 && (k < 63 || k < n - 1)) {
      widths.push_back(k);
    }
  }
  return widths;
}

// Every option, increment, order and (for the band kernels) band width.
// Products get off-diagonal elements scaled by 1/n so that even a zero
// increment (all of x in one place) stays finite; solves get a strong
// diagonal. Elements the kernel must not read, and the padding after x,
// hold NaN.
// Band widths come from widths_of(n).
template <class Widths, class Call>
std::vector<call_record> triangular_calls(storage form, bool solve, std::uint64_t seed,
                                          grid_values values, std::span<const int> grid_orders,
                                          Widths widths_of, std::span<const int> increments,
                                          Call call) {
  std::vector<call_record> records;
  test_random random(seed, values);
  for (int n : grid_orders) {
    const std::vector<int> widths = form == storage::band ? widths_of(n) : std::vector<int>{0};
    for (int k : widths) {
      const int lda = form == storage::band ? k + 2 : n + 3;
      for (int incx : increments) {
        for (const char* uplo : {"U", "L"}) {
          for (const char* trans : {"N", "T", "C"}) {
            for (const char* diag : {"N", "U"}) {
              const bool upper = uplo[0] == 'U';
              const square_matrix m = random_matrix(random, n, 1.0f / static_cast<float>(n), solve);
              std::vector<float> a = form == storage::full ? full_form(m, upper, lda, quiet_nan())
                                     : form == storage::band
                                         ? band_form(m, upper, k, lda, quiet_nan())
                                         : packed_form(m, upper);
              std::vector<float> x = spread(random.values(n), incx, quiet_nan());
              x.insert(x.end(), 2, quiet_nan());

              call(uplo, trans, diag, n, k, a.data(), lda, x.data(), incx);

              call_record record{std::string(uplo) + trans + diag + " n " + std::to_string(n) +
                                     " k " + std::to_string(k) + " lda " + std::to_string(lda) +
                                     " incx " + std::to_string(incx),
                                 {}};
              append_arrays(record, {&x, &a});
              records.push_back(std::move(record));
            }
          }
        }
      }
    }
  }
  return records;
}

template <class Call>
std::vector<call_record> triangular_grid(storage form, bool solve, std::uint64_t seed,
                                         grid_values values, Call call) {
  return triangular_calls(form, solve, seed, values, orders, band_widths, grid_increments, call);
}

// The widest triangular band the eight-lane walks take (k + 1 columns), and
// one column more, which they leave to the four-lane paths.
template <class Call>
std::vector<call_record> widest_walk_grid(bool solve, std::uint64_t seed, grid_values values,
                                          Call call) {
  constexpr int most = internal::triangular_band_walk_columns_most;
  const int order[] = {most + 16};
  const auto widths = [](int) { return std::vector<int>{most - 1, most}; };
  return triangular_calls(storage::band, solve, seed, values, order, widths, unit_increment, call);
}

// Bands the column windows take (8 to 64 off-diagonals) with every count of
// window vectors and either masking of the last ones, and one band past them.
template <class Call>
std::vector<call_record> window_grid(bool solve, std::uint64_t seed, grid_values values,
                                     Call call) {
  const int order[] = {203};
  const auto widths = [](int) {
    return std::vector<int>{16, 17, 23, 31, 32, 39, 40, 47, 56, 64, 65};
  };
  return triangular_calls(storage::band, solve, seed, values, order, widths, unit_increment, call);
}

// The grids' call of a band kernel (stbmv or stbsv).
template <class Kernel>
auto band_call(Kernel kernel) {
  return [kernel](const char* u, const char* t, const char* d, int n, int k, float* a, int lda,
                  float* x, int incx) { kernel(u, t, d, &n, &k, a, &lda, x, &incx, 1, 1, 1); };
}

}  // namespace

std::vector<call_record> strmv_grid(const kernel_set& kernels, grid_values values) {
  if (kernels.strmv == nullptr) {
    return {};
  }
  return triangular_grid(
      storage::full, false, 21, values,
      [&](const char* u, const char* t, const char* d, int n, int, float* a, int lda, float* x,
          int incx) { kernels.strmv(u, t, d, &n, a, &lda, x, &incx, 1, 1, 1); });
}

std::vector<call_record> stbmv_grid(const kernel_set& kernels, grid_values values) {
  if (kernels.stbmv == nullptr) {
    return {};
  }
  return triangular_grid(storage::band, false, 22, values, band_call(kernels.stbmv));
}

std::vector<call_record> stpmv_grid(const kernel_set& kernels, grid_values values) {
  if (kernels.stpmv == nullptr) {
    return {};
  }
  return triangular_grid(
      storage::packed, false, 23, values,
      [&](const char* u, const char* t, const char* d, int n, int, float* a, int, float* x,
          int incx) { kernels.stpmv(u, t, d, &n, a, x, &incx, 1, 1, 1); });
}

std::vector<call_record> strsv_grid(const kernel_set& kernels, grid_values values) {
  if (kernels.strsv == nullptr) {
    return {};
  }
  return triangular_grid(
      storage::full, true, 24, values,
      [&](const char* u, const char* t, const char* d, int n, int, float* a, int lda, float* x,
          int incx) { kernels.strsv(u, t, d, &n, a, &lda, x, &incx, 1, 1, 1); });
}

std::vector<call_record> stbsv_grid(const kernel_set& kernels, grid_values values) {
  if (kernels.stbsv == nullptr) {
    return {};
  }
  return triangular_grid(storage::band, true, 25, values, band_call(kernels.stbsv));
}

std::vector<call_record> stpsv_grid(const kernel_set& kernels, grid_values values) {
  if (kernels.stpsv == nullptr) {
    return {};
  }
  return triangular_grid(
      storage::packed, true, 26, values,
      [&](const char* u, const char* t, const char* d, int n, int, float* a, int, float* x,
          int incx) { kernels.stpsv(u, t, d, &n, a, x, &incx, 1, 1, 1); });
}

std::vector<call_record> stbmv_widest_walk_grid(const kernel_set& kernels, grid_values values) {
  if (kernels.stbmv == nullptr) {
    return {};
  }
  return widest_walk_grid(false, 27, values, band_call(kernels.stbmv));
}

std::vector<call_record> stbmv_window_grid(const kernel_set& kernels, grid_values values) {
  if (kernels.stbmv == nullptr) {
    return {};
  }
  return window_grid(false, 29, values, band_call(kernels.stbmv));
}

std::vector<call_record> stbsv_window_grid(const kernel_set& kernels, grid_values values) {
  if (kernels.stbsv == nullptr) {
    return {};
  }
  return window_grid(true, 30, values, band_call(kernels.stbsv));
}

std::vector<call_record> stbsv_widest_walk_grid(const kernel_set& kernels, grid_values values) {
  if (kernels.stbsv == nullptr) {
    return {};
  }
  return widest_walk_grid(true, 28, values, band_call(kernels.stbsv));
}

}  // namespace kestrun::level2::test
