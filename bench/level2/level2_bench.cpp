// Throughput of the sixteen kernels with unit increments at order 64 (in
// cache) and 4096, and of the band kernels, every form, also at order 2^20
// (a band array of 138 MB, from memory): bytes of the matrix a call must
// touch per second, and their ratio to a plain read loop over an array of
// the same size measured in the same run. Counted bytes: the whole matrix for
// sgemv and sger, one triangle for the symmetric, triangular and packed
// kernels, a band of 32 off-diagonals for the band kernels; read and write
// for the updates.
//
// Beside every solve, what bounds it, measured in the same run: the chain of
// its multipliers (solve_chain.hpp). Every case names the path it measures
// (the plan's choice with eight lanes at these sizes; four lanes where the
// processor has none) and fails where the plan chooses another.
//
// --smoke (an option of this program) runs every case once at order 64, the
// band cases also at 4096, to show that they run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <kestrun/level2_kernel_set.h>

#include "level2/internal/path_plan.hpp"

#include "fastest_pass.hpp"
#include "read_loop.hpp"
#include "smoke_option.hpp"
#include "solve_chain.hpp"

namespace {

using kestrun::level2::internal::kernel_path;
using kestrun::level2::internal::path_name;

constexpr int band_off_diagonals = 32;

// The storage of a case's matrix and the part of it a call touches.
enum class form {
  full,           // n x n, lda = n, every element
  full_triangle,  // n x n, lda = n, the upper or the lower triangle
  general_band,   // kl = ku = 16 (32 off-diagonals), lda = 33
  upper_band,     // k = 32, diagonal in array row 32, lda = 33
  lower_band,     // k = 32, diagonal in array row 0, lda = 33
  packed,         // one triangle, packed
};

// Arrays of one benchmark: a matrix in its storage form, x and y of length n.
struct workload {
  int n = 0;
  int lda = 0;
  int kl = band_off_diagonals / 2;
  int ku = band_off_diagonals / 2;
  int k = band_off_diagonals;
  std::vector<float> a, x, x_start, y;
};

// Elements of the matrix that a call touches: the array elements holding
// matrix elements of the stored part.
std::size_t touched_elements(form f, int n) {
  const auto columns = [n](auto rows_of_column) {
    std::size_t total = 0;
    for (int j = 0; j < n; ++j) {
      total += static_cast<std::size_t>(rows_of_column(j));
    }
    return total;
  };
  constexpr int half = band_off_diagonals / 2;
  constexpr int k = band_off_diagonals;
  switch (f) {
    case form::full:
      return static_cast<std::size_t>(n) * n;
    case form::full_triangle:
    case form::packed:
      return static_cast<std::size_t>(n) * (n + 1) / 2;
    case form::general_band:
      return columns([n](int j) { return std::min(n - 1, j + half) - std::max(0, j - half) + 1; });
    case form::upper_band:
      return columns([](int j) { return j - std::max(0, j - k) + 1; });
    case form::lower_band:
      return columns([n](int j) { return std::min(n - 1, j + k) - j + 1; });
  }
  return 0;
}

// Deterministic values in [-1, 1).
float value_at(std::size_t i) {
  const std::uint32_t h = static_cast<std::uint32_t>(i * 2654435761U) >> 8;
  return static_cast<float>(static_cast<std::int32_t>(h) - (1 << 23)) * 0x1p-23f;
}

// The matrix holds small off-diagonal elements and a unit diagonal, so that
// repeated products and solves stay finite and normal.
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
        return j * static_cast<std::size_t>(w.lda) + static_cast<std::size_t>(w.ku);
      case form::upper_band:
        return j * static_cast<std::size_t>(w.lda) + static_cast<std::size_t>(w.k);
      case form::lower_band:
        return j * static_cast<std::size_t>(w.lda);
      case form::packed:
        break;
    }
    return j * (j + 1) / 2 + j;
  };
  for (int j = 0; j < n; ++j) {
    w.a[diagonal(static_cast<std::size_t>(j))] = 1.0f;
  }
  w.x.resize(n);
  w.y.resize(n);
  for (int i = 0; i < n; ++i) {
    w.x[i] = value_at(i + size);
    w.y[i] = value_at(i + size + n);
  }
  w.x_start = w.x;
  return w;
}

using kestrun::bench::read_loop_bytes_per_second;

struct kernel_case {
  const char* name;
  form storage;
  bool update;    // the matrix is read and written
  bool resets_x;  // x is overwritten by the kernel and restored before each call
  void (*call)(workload& w);
  // The path the case measures where the processor has eight lanes.
  kernel_path eight_lane_path = kernel_path::four_lanes;
  bool chained = false;  // a solve: its multipliers form one dependent chain
};

// The kernels measured, called through the kernel set as the tests and the
// conformance program call them.
const kestrun::level2::kernel_set& kernels = kestrun::level2::linked_kernel_set();
const kestrun_fortran_length one = 1;
const float alpha = 1.0f;
const float beta = 0.5f;
const float small_alpha = 1e-3f;
const int unit = 1;

const kernel_case kernel_cases[] = {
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
       kernels.sspmv("U", &w.n, &alpha, w.a.data(), w.x.data(), &unit, &beta, w.y.data(), &unit,
                     one);
     }},
    {"strmv/UN", form::full_triangle, false, true,
     [](workload& w) {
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
       kernels.strsv("U", "N", "N", &w.n, w.a.data(), &w.lda, w.x.data(), &unit, one, one, one);
     }},
    {"strsv/UT", form::full_triangle, false, true,
     [](workload& w) {
       kernels.strsv("U", "T", "N", &w.n, w.a.data(), &w.lda, w.x.data(), &unit, one, one, one);
     }},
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
     }},
    {"stpsv/UT", form::packed, false, true,
     [](workload& w) {
       kernels.stpsv("U", "T", "N", &w.n, w.a.data(), w.x.data(), &unit, one, one, one);
     }},
    {"sger", form::full, true, false,
     [](workload& w) {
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

// Bytes counted for one call: the touched part of the matrix, twice for an update.
std::size_t counted_bytes(const kernel_case& c, int n) {
  return touched_elements(c.storage, n) * sizeof(float) * (c.update ? 2 : 1);
}

// Seconds per call of the chain of a solve's multipliers, measured once
// more and kept at its fastest: the baseline, like the read loop, is measured
// just before and just after the kernel.
void measure_chain(const workload& w, std::size_t bytes, double& chain) {
  using namespace kestrun::bench;
  const int passes = std::max<int>(3, static_cast<int>((std::size_t{256} << 20) / bytes));
  // The multiplier chain of a solve with unit diagonal elements and
  // off-diagonal elements of the band's size.
  std::vector<float> x = w.x_start;
  const float off_diagonal = w.a[1];
  const float diagonal = 1.0f;
  chain = std::min(chain, fastest_pass_seconds(passes, [&] {
                     benchmark::DoNotOptimize(solve_chain(x.data(), w.n, off_diagonal, diagonal));
                   }));
}

// The plan's path for the case's call (the kernel and options from its
// name, "stbsv/UT"), or nothing for the updates, which have no plan.
std::optional<kernel_path> planned_path(const kernel_case& c, const workload& w) {
  using namespace kestrun::level2::internal;
  using kestrun::level2::storage_form;
  const std::string name = c.name;
  const std::string kernel = name.substr(0, name.find('/'));
  const std::string options =
      name.find('/') == std::string::npos ? "" : name.substr(name.find('/') + 1);
  const storage_form storage = c.storage == form::packed ? storage_form::packed
                               : c.storage == form::full || c.storage == form::full_triangle
                                   ? storage_form::full
                                   : storage_form::band;
  const bool banded = storage == storage_form::band;
  if (kernel == "sgemv" || kernel == "sgbmv") {
    return general_plan(
               {storage, options == "T", w.n, w.n, banded ? w.kl : 0, banded ? w.ku : 0, 1, 1})
        .path;
  }
  if (kernel == "ssymv" || kernel == "ssbmv" || kernel == "sspmv") {
    return symmetric_plan({storage, options == "U", w.n, w.k, 1, 1}).path;
  }
  if (kernel.size() == 5 && kernel[0] == 's' && kernel[1] == 't') {
    const triangular_operation operation =
        kernel[3] == 's' ? triangular_operation::solve : triangular_operation::product;
    return triangular_plan(
               {storage, operation, {options[0] == 'U', options[1] == 'T', false}, w.n, w.k, 1})
        .path;
  }
  return std::nullopt;
}

void run_kernel(benchmark::State& state, const kernel_case* c) {
  const int n = static_cast<int>(state.range(0));
  workload w = make_workload(c->storage, n);
  const std::size_t bytes = counted_bytes(*c, n);
  const double read_rate_before = read_loop_bytes_per_second(bytes);
  const std::optional<kernel_path> planned = planned_path(*c, w);
  const kernel_path measured = kestrun::level2::internal::eight_lanes_available()
                                   ? c->eight_lane_path
                                   : kernel_path::four_lanes;
  if (planned && *planned != measured) {
    state.SkipWithError(
        (std::string("the plan chooses ") + path_name(*planned) + ", not " + path_name(measured))
            .c_str());
    return;
  }
  if (planned) {
    state.SetLabel(path_name(*planned));
  }
  double chain = std::numeric_limits<double>::infinity();
  if (c->chained) {
    measure_chain(w, bytes, chain);
  }

  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    if (c->resets_x) {
      std::memcpy(w.x.data(), w.x_start.data(), w.x.size() * sizeof(float));
    }
    c->call(w);
    benchmark::DoNotOptimize(w.x.data());
    benchmark::DoNotOptimize(w.y.data());
    benchmark::ClobberMemory();
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // The machine is shared: the faster of the read loops measured just before
  // and just after the kernel is the baseline, so that the ratio errs low.
  const double read_rate = std::max(read_rate_before, read_loop_bytes_per_second(bytes));
  if (c->chained) {
    measure_chain(w, bytes, chain);
  }

  const double total = static_cast<double>(bytes) * static_cast<double>(state.iterations());
  state.counters["matrix_bytes/s"] = benchmark::Counter(total, benchmark::Counter::kIsRate);
  state.counters["read_bytes/s"] = read_rate;
  state.counters["ratio"] = total / seconds / read_rate;
  // The chain as the read loop's ratio of a kernel running at its speed, and
  // the kernel's speed as a fraction of it (near 1: the kernel runs at its
  // chain's pace).
  const double call_seconds = seconds / static_cast<double>(state.iterations());
  if (chain < std::numeric_limits<double>::infinity()) {
    state.counters["chain_ratio"] = static_cast<double>(bytes) / chain / read_rate;
    state.counters["kernel/chain"] = chain / call_seconds;
    state.counters["chain_ns/column"] = chain / n * 1e9;
    state.counters["kernel_ns/column"] = call_seconds / n * 1e9;
  }
}

void register_kernels(bool smoke) {
  for (const kernel_case& c : kernel_cases) {
    const bool banded = c.storage == form::general_band || c.storage == form::upper_band ||
                        c.storage == form::lower_band;
    benchmark::internal::Benchmark* b =
        benchmark::RegisterBenchmark(c.name, run_kernel, &c)->UseRealTime();
    if (smoke) {
      b->Arg(64)->Iterations(1);
      if (banded) {
        b->Arg(4096);
      }
    } else {
      b->Arg(64)->Arg(4096);
      if (banded) {
        b->Arg(1 << 20);
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  register_kernels(kestrun::bench::take_smoke_option(argc, argv));
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
