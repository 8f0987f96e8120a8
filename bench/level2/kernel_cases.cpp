// The kernel calls the level2 benchmarks measure (see the header).
#include "kernel_cases.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <kestrun/level2_kernel_set.h>

#include "fastest_pass.hpp"
#include "solve_chain.hpp"

namespace kestrun::bench {
namespace {

using level2::internal::kernel_path;

// Elements of the matrix that a call touches: the array elements holding
// matrix elements of the stored part.
std::size_t touched_elements(form f, int n) {
  // Adds up a per-column element count over all n columns. The total is kept in std::size_t, so
  // the sum is not limited by the int that each column's count is computed in.
  const auto columns = [n](auto rows_of_column) {
    std::size_t total = 0;
    for (int j = 0; j < n; ++j) {
      total += static_cast<std::size_t>(rows_of_column(j));
    }
    return total;
  };
  // These widths have to agree with the defaults of kl, ku and k in workload; otherwise the bytes
  // counted would belong to a different band than the one the kernels are given.
  constexpr int half = band_off_diagonals / 2;
  constexpr int k = band_off_diagonals;
  switch (f) {
    case form::full:
      // The cast comes first so that the product is formed in std::size_t; an int product would
      // already overflow at n = 65536.
      return static_cast<std::size_t>(n) * n;
    case form::full_triangle:
    case form::packed:
      // A full_triangle array has n * n elements, but only the stored triangle is counted: 10 of
      // 16 at n = 4.
      return static_cast<std::size_t>(n) * (n + 1) / 2;
    case form::general_band:
      // The band is clipped at the matrix edges. At n = 64, column 0 holds rows 0 to 16 (17
      // elements), column 32 rows 16 to 48 (33), and column 63 rows 47 to 63 (17).
      return columns([n](int j) { return std::min(n - 1, j + half) - std::max(0, j - half) + 1; });
    case form::upper_band:
      // Column j holds j + 1 elements until j reaches k, then k + 1. At n = 64 that is 33 * 64
      // less the 528 unused corner positions, 1584; the lower band gives the same total.
      return columns([](int j) { return j - std::max(0, j - k) + 1; });
    case form::lower_band:
      return columns([n](int j) { return std::min(n - 1, j + k) - j + 1; });
  }
  return 0;
}

// Deterministic values in [-1, 1).
float value_at(std::size_t i) {
  // The conversion keeps the low 32 bits of the product and the shift leaves 24 of them, so h lies
  // in 0 to 2^24 - 1.
  const std::uint32_t h = static_cast<std::uint32_t>(i * 2654435761U) >> 8;
  // Subtracting 2^23 centres the range on zero. Every integer from -2^23 to 2^23 - 1 is exact in a
  // float, so the scaling does not round: h = 0 gives -1, and the largest h gives just under 1.
  return static_cast<float>(static_cast<std::int32_t>(h) - (1 << 23)) * 0x1p-23f;
}

// The kernels measured, called through the kernel set as the tests and the
// conformance program call them.
const kestrun::level2::kernel_set& kernels = kestrun::level2::linked_kernel_set();
// The length of a character option, passed by value after the other arguments, once for each
// option character. The remaining scalars are passed by address, which is why they are named
// constants.
const kestrun_fortran_length one = 1;
const float alpha = 1.0f;
// y is not restored between calls. With beta at one half the old y fades, and repeated products
// settle near 2 * A * x instead of growing.
const float beta = 0.5f;
// The updates add to a matrix that is never restored. As x and y stay within [-1, 1], one sger
// call moves an element by at most about 0.001, so growth over many calls is slow.
const float small_alpha = 1e-3f;
const int unit = 1;

// Entries are initialised by position, in the order of kernel_case's fields; those that stop after
// the call take four_lanes and no chain. The benchmarks keep pointers to these entries, so the
// table must have static storage.
const kernel_case cases[] = {
    {"sgemv/N", form::full, false, false,
     [](workload& w) {
       kernels.sgemv("N", &w.n, &w.n, &alpha, w.a.data(), &w.lda, w.x.data(), &unit, &beta,
                     w.y.data(), &unit, one);
     }},
    {"sgemv/T", form::full, false, false,
     [](workload& w) {
       kernels.sgemv("T", &w.n, &w.n, &alpha, w.a.data(), &w.lda, w.x.data(), &unit, &beta,
                     w.y.data(), &unit, one);
     }},
    {"sgbmv/N", form::general_band, false, false,
     [](workload& w) {
       // The path given after the call is compared with the plan's choice when eight lanes are
       // available, and a mismatch ends the case with an error. A change to the band width or to
       // the plan may therefore need a change here.
       kernels.sgbmv("N", &w.n, &w.n, &w.kl, &w.ku, &alpha, w.a.data(), &w.lda, w.x.data(), &unit,
                     &beta, w.y.data(), &unit, one);
     },
     kernel_path::band_window},
    {"sgbmv/T", form::general_band, false, false,
     [](workload& w) {
       kernels.sgbmv("T", &w.n, &w.n, &w.kl, &w.ku, &alpha, w.a.data(), &w.lda, w.x.data(), &unit,
                     &beta, w.y.data(), &unit, one);
     },
     kernel_path::band_dots},
    {"ssymv/U", form::full_triangle, false, false,
     [](workload& w) {
       kernels.ssymv("U", &w.n, &alpha, w.a.data(), &w.lda, w.x.data(), &unit, &beta, w.y.data(),
                     &unit, one);
     }},
    {"ssbmv/U", form::upper_band, false, false,
     [](workload& w) {
       kernels.ssbmv("U", &w.n, &w.k, &alpha, w.a.data(), &w.lda, w.x.data(), &unit, &beta,
                     w.y.data(), &unit, one);
     },
     kernel_path::band_window},
    {"ssbmv/L", form::lower_band, false, false,
     [](workload& w) {
       kernels.ssbmv("L", &w.n, &w.k, &alpha, w.a.data(), &w.lda, w.x.data(), &unit, &beta,
                     w.y.data(), &unit, one);
     },
     kernel_path::band_window},
    {"sspmv/U", form::packed, false, false,
     [](workload& w) {
       // Packed storage has no leading dimension, so lda is not passed and stays 0 in the
       // workload.
       kernels.sspmv("U", &w.n, &alpha, w.a.data(), w.x.data(), &unit, &beta, w.y.data(), &unit,
                     one);
     }},
    {"strmv/UN", form::full_triangle, false, true,
     [](workload& w) {
       // Three option characters (UPLO, TRANS, DIAG) need three lengths at the end. The product
       // overwrites x, hence the entry's resets_x.
       kernels.strmv("U", "N", "N", &w.n, w.a.data(), &w.lda, w.x.data(), &unit, one, one, one);
     }},
    {"strmv/UT", form::full_triangle, false, true,
     [](workload& w) {
       kernels.strmv("U", "T", "N", &w.n, w.a.data(), &w.lda, w.x.data(), &unit, one, one, one);
     }},
    {"stbmv/UN", form::upper_band, false, true,
     [](workload& w) {
       kernels.stbmv("U", "N", "N", &w.n, &w.k, w.a.data(), &w.lda, w.x.data(), &unit, one, one,
                     one);
     },
     kernel_path::band_window},
    {"stbmv/UT", form::upper_band, false, true,
     [](workload& w) {
       kernels.stbmv("U", "T", "N", &w.n, &w.k, w.a.data(), &w.lda, w.x.data(), &unit, one, one,
                     one);
     },
     kernel_path::band_dots},
    {"stbmv/LN", form::lower_band, false, true,
     [](workload& w) {
       kernels.stbmv("L", "N", "N", &w.n, &w.k, w.a.data(), &w.lda, w.x.data(), &unit, one, one,
                     one);
     },
     kernel_path::band_window},
    {"stbmv/LT", form::lower_band, false, true,
     [](workload& w) {
       kernels.stbmv("L", "T", "N", &w.n, &w.k, w.a.data(), &w.lda, w.x.data(), &unit, one, one,
                     one);
     },
     kernel_path::band_dots},
    {"stpmv/UN", form::packed, false, true,
     [](workload& w) {
       kernels.stpmv("U", "N", "N", &w.n, w.a.data(), w.x.data(), &unit, one, one, one);
     }},
    {"stpmv/UT", form::packed, false, true,
     [](workload& w) {
       kernels.stpmv("U", "T", "N", &w.n, w.a.data(), w.x.data(), &unit, one, one, one);
     }},
    {"strsv/UN", form::full_triangle, false, true,
     [](workload& w) {
       // The solve replaces the right-hand side in x by the solution. The last flag makes the
       // runner time the multiplier chain beside it, before and after the kernel.
       kernels.strsv("U", "N", "N", &w.n, w.a.data(), &w.lda, w.x.data(), &unit, one, one, one);
     },
     kernel_path::four_lanes, true},
    {"strsv/UT", form::full_triangle, false, true,
     [](workload& w) {
       kernels.strsv("U", "T", "N", &w.n, w.a.data(), &w.lda, w.x.data(), &unit, one, one, one);
     },
     kernel_path::four_lanes, true},
    {"stbsv/UN", form::upper_band, false, true,
     [](workload& w) {
       kernels.stbsv("U", "N", "N", &w.n, &w.k, w.a.data(), &w.lda, w.x.data(), &unit, one, one,
                     one);
     },
     kernel_path::band_window, true},
    {"stbsv/UT", form::upper_band, false, true,
     [](workload& w) {
       kernels.stbsv("U", "T", "N", &w.n, &w.k, w.a.data(), &w.lda, w.x.data(), &unit, one, one,
                     one);
     },
     kernel_path::band_dots, true},
    {"stbsv/LN", form::lower_band, false, true,
     [](workload& w) {
       kernels.stbsv("L", "N", "N", &w.n, &w.k, w.a.data(), &w.lda, w.x.data(), &unit, one, one,
                     one);
     },
     kernel_path::band_window, true},
    {"stbsv/LT", form::lower_band, false, true,
     [](workload& w) {
       kernels.stbsv("L", "T", "N", &w.n, &w.k, w.a.data(), &w.lda, w.x.data(), &unit, one, one,
                     one);
     },
     kernel_path::band_dots, true},
    {"stpsv/UN", form::packed, false, true,
     [](workload& w) {
       kernels.stpsv("U", "N", "N", &w.n, w.a.data(), w.x.data(), &unit, one, one, one);
     },
     kernel_path::four_lanes, true},
    {"stpsv/UT", form::packed, false, true,
     [](workload& w) {
       kernels.stpsv("U", "T", "N", &w.n, w.a.data(), w.x.data(), &unit, one, one, one);
     },
     kernel_path::four_lanes, true},
    {"sger", form::full, true, false,
     [](workload& w) {
       // sger has no option characters, so no length follows lda.
       kernels.sger(&w.n, &w.n, &small_alpha, w.x.data(), &unit, w.y.data(), &unit, w.a.data(),
                    &w.lda);
     }},
    {"ssyr/U", form::full_triangle, true, false,
     [](workload& w) {
       kernels.ssyr("U", &w.n, &small_alpha, w.x.data(), &unit, w.a.data(), &w.lda, one);
     }},
    {"sspr/U", form::packed, true, false,
     [](workload& w) {
       kernels.sspr("U", &w.n, &small_alpha, w.x.data(), &unit, w.a.data(), one);
     }},
    {"ssyr2/U", form::full_triangle, true, false,
     [](workload& w) {
       kernels.ssyr2("U", &w.n, &small_alpha, w.x.data(), &unit, w.y.data(), &unit, w.a.data(),
                     &w.lda, one);
     }},
    {"sspr2/U", form::packed, true, false,
     [](workload& w) {
       kernels.sspr2("U", &w.n, &small_alpha, w.x.data(), &unit, w.y.data(), &unit, w.a.data(),
                     one);
     }},
};

}  // namespace

std::span<const kernel_case> kernel_cases() { return cases; }

const kernel_case& kernel_case_named(std::string_view name) {
  for (const kernel_case& c : cases) {
    if (c.name == name) {
      return c;
    }
  }
  // A string_view need not end in a null character, so the length is passed as the precision,
  // which printf expects as an int.
  std::fprintf(stderr, "no kernel case %.*s\n", static_cast<int>(name.size()), name.data());
  std::abort();
}

workload make_workload(form f, int n) {
  workload w;
  w.n = n;
  std::size_t size = 0;
  switch (f) {
    case form::full:
    case form::full_triangle:
      w.lda = n;
      size = static_cast<std::size_t>(n) * n;
      break;
    case form::general_band:
      w.lda = w.kl + w.ku + 1;
      size = static_cast<std::size_t>(w.lda) * n;
      break;
    case form::upper_band:
    case form::lower_band:
      w.lda = w.k + 1;
      size = static_cast<std::size_t>(w.lda) * n;
      break;
    case form::packed:
      size = static_cast<std::size_t>(n) * (n + 1) / 2;
      break;
  }
  // With off-diagonal elements below 1/n in magnitude, those of a row sum to less than the unit
  // diagonal in full storage. Beyond 4096 only the bands are run, and their 32 off-diagonals sum
  // to less than 0.01 at that scale.
  const float scale = 1.0f / static_cast<float>(std::min(n, 4096));
  w.a.resize(size);
  for (std::size_t i = 0; i < size; ++i) {
    w.a[i] = scale * value_at(i);
  }
  // The diagonal element of column j: the same position in full storage
  // whichever triangle is used, the last element of column j in upper packed
  // storage.
  const auto diagonal = [&](std::size_t j) {
    switch (f) {
      case form::full:
      case form::full_triangle:
        return j * static_cast<std::size_t>(n) + j;
      case form::general_band:
        // Array row ku holds the diagonal: with ku = 16 and lda = 33, column 2 has it at 2 * 33 +
        // 16 = 82.
        return j * static_cast<std::size_t>(w.lda) + static_cast<std::size_t>(w.ku);
      case form::upper_band:
        return j * static_cast<std::size_t>(w.lda) + static_cast<std::size_t>(w.k);
      case form::lower_band:
        return j * static_cast<std::size_t>(w.lda);
      case form::packed:
        break;
    }
    // Columns 0 to j - 1 take 1 + 2 + ... + j elements, and the diagonal is j places further:
    // index 5 for j = 2. This holds for the upper triangle only, so a packed case with UPLO "L"
    // would need another formula.
    return j * (j + 1) / 2 + j;
  };
  for (int j = 0; j < n; ++j) {
    // This has to follow the fill above, which also wrote small values on the diagonal; the solves
    // divide by these elements.
    w.a[diagonal(static_cast<std::size_t>(j))] = 1.0f;
  }
  w.x.resize(n);
  w.y.resize(n);
  for (int i = 0; i < n; ++i) {
    // x and y continue the index sequence where the matrix ended, so they do not repeat its
    // leading values.
    w.x[i] = value_at(i + size);
    w.y[i] = value_at(i + size + n);
  }
  // Copied once x is complete; the runners restore x from it before each call of a case with
  // resets_x.
  w.x_start = w.x;
  return w;
}

// Bytes counted for one call: the touched part of the matrix, twice for an update.
std::size_t counted_bytes(const kernel_case& c, int n) {
  // An update reads and writes each element, so sspr at n = 64 counts 2080 elements * 4 bytes * 2
  // = 16640 bytes.
  return touched_elements(c.storage, n) * sizeof(float) * (c.update ? 2 : 1);
}

// Starts from x_start because x may already hold a kernel's result; the measurements before and
// after the kernel thus use the same input.
double chain_seconds(const workload& w, int passes) {
  // The multiplier chain of a solve with unit diagonal elements and
  // off-diagonal elements of the band's size.
  std::vector<float> x = w.x_start;
  // Element 1 is off the diagonal in every storage form here for n of 2 or more. In the band forms
  // with the diagonal lower down it is an unused corner position, but the fill gave it a value of
  // the same scale.
  const float off_diagonal = w.a[1];
  const float diagonal = 1.0f;
  return fastest_pass_seconds(passes, [&] {
    // Consuming the result keeps the compiler from dropping the chain as unused work.
    benchmark::DoNotOptimize(solve_chain(x.data(), w.n, off_diagonal, diagonal));
  });
}

}  // namespace kestrun::bench
