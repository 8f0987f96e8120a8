// The band kernels' paths over band widths: every path a call accepts,
// forced, against the four-lane path of the same call measured just before
// and after it, for every band form at order 4096 and k = 1 .. 8, 32, 64,
// 65, 128, 255, 256, 383, 384 off-diagonals (sgbmv: kl = k/2, ku = k - kl).
// These are the figures that set the band thresholds of
// level2/internal/path_thresholds.hpp: a path whose vs_four_lanes is below 1
// at a width where the plan chooses it loses to the four-lane path there.
// Each case asserts that the plan takes the path it forces, and its label
// says whether that path is the plan's own choice ("chosen").
//
// --smoke runs every case once at order 512.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <kestrun/level2_kernel_set.h>

#include "fastest_pass.hpp"
#include "level2/internal/path_plan.hpp"
#include "smoke_option.hpp"

namespace {

using kestrun::level2::storage_form;
using namespace kestrun::level2::internal;

constexpr int widths[] = {1, 2, 3, 4, 5, 6, 7, 8, 32, 64, 65, 128, 255, 256, 383, 384};

// --smoke: one call of each path, the four-lane baseline included.
bool smoke_run = false;

// One band form: its kernel's call and the plan's view of it, at order n
// and k off-diagonals.
struct band_form {
  const char* name;  // "sgbmv/N", "stbsv/UT", ...
  // The plan of the call (for the paths it accepts and chooses).
  std::function<path_plan(int n, int k)> plan;
  // Whether `path` accepts the call.
  std::function<bool(int n, int k, kernel_path path)> accepts_path;
  // The call on arrays a (lda = k + 1, or kl + ku + 1), x, y.
  std::function<void(int n, int k, const float* a, float* x, float* y)> call;
};

const kestrun::level2::kernel_set& kernels = kestrun::level2::linked_kernel_set();
const float alpha = 1.0f;
const float beta = 0.5f;
const int unit = 1;

general_call general_of(bool transposed, int n, int k) {
  return {storage_form::band, transposed, n, n, k / 2, k - k / 2, 1, 1};
}

triangular_call triangular_of(bool solve, bool upper, bool transposed, int n, int k) {
  return {storage_form::band,
          solve ? triangular_operation::solve : triangular_operation::product,
          {upper, transposed, false},
          n,
          k,
          1};
}

std::vector<band_form> band_forms() {
  std::vector<band_form> forms;
  for (const bool transposed : {false, true}) {
    const char* trans = transposed ? "T" : "N";
    forms.push_back(
        {transposed ? "sgbmv/T" : "sgbmv/N",
         [=](int n, int k) { return general_plan(general_of(transposed, n, k)); },
         [=](int n, int k, kernel_path p) { return accepts(general_of(transposed, n, k), p); },
         [=](int n, int k, const float* a, float* x, float* y) {
           const int kl = k / 2, ku = k - k / 2, lda = k + 1;
           kernels.sgbmv(trans, &n, &n, &kl, &ku, &alpha, a, &lda, x, &unit, &beta, y, &unit, 1);
         }});
  }
  for (const bool upper : {true, false}) {
    const char* uplo = upper ? "U" : "L";
    const auto of = [=](int n, int k) {
      return symmetric_call{storage_form::band, upper, n, k, 1, 1};
    };
    forms.push_back({upper ? "ssbmv/U" : "ssbmv/L",
                     [=](int n, int k) { return symmetric_plan(of(n, k)); },
                     [=](int n, int k, kernel_path p) { return accepts(of(n, k), p); },
                     [=](int n, int k, const float* a, float* x, float* y) {
                       const int lda = k + 1;
                       kernels.ssbmv(uplo, &n, &k, &alpha, a, &lda, x, &unit, &beta, y, &unit, 1);
                     }});
  }
  static const char* const names[2][2][2] = {{{"stbmv/LN", "stbmv/LT"}, {"stbmv/UN", "stbmv/UT"}},
                                             {{"stbsv/LN", "stbsv/LT"}, {"stbsv/UN", "stbsv/UT"}}};
  for (const bool solve : {false, true}) {
    for (const bool upper : {true, false}) {
      for (const bool transposed : {false, true}) {
        const char* uplo = upper ? "U" : "L";
        const char* trans = transposed ? "T" : "N";
        forms.push_back({names[solve][upper][transposed],
                         [=](int n, int k) {
                           return triangular_plan(triangular_of(solve, upper, transposed, n, k));
                         },
                         [=](int n, int k, kernel_path p) {
                           return accepts(triangular_of(solve, upper, transposed, n, k), p);
                         },
                         [=](int n, int k, const float* a, float* x, float*) {
                           const int lda = k + 1;
                           (solve ? kernels.stbsv : kernels.stbmv)(uplo, trans, "N", &n, &k, a,
                                                                   &lda, x, &unit, 1, 1, 1);
                         }});
      }
    }
  }
  return forms;
}

// Deterministic values in [-1, 1).
float value_at(std::size_t i) {
  const std::uint32_t h = static_cast<std::uint32_t>(i * 2654435761U) >> 8;
  return static_cast<float>(static_cast<std::int32_t>(h) - (1 << 23)) * 0x1p-23f;
}

// Arrays of one case: small off-diagonal elements, and the diagonal rows
// (those of k/2, k and 0, whichever form reads them) near 1, so that
// products and solves stay finite and normal.
struct arrays {
  std::vector<float> a, x, x_start, y;
  arrays(int n, int k) : a(static_cast<std::size_t>(k + 1) * n), x(n), y(n) {
    const float scale = 1.0f / static_cast<float>(k + 1);
    for (std::size_t i = 0; i < a.size(); ++i) {
      const std::size_t row = i % static_cast<std::size_t>(k + 1);
      const bool diagonal = row == 0 || row == static_cast<std::size_t>(k) ||
                            row == static_cast<std::size_t>(k - k / 2);
      a[i] = diagonal ? 1.0f + value_at(i) / 4 : scale * value_at(i);
    }
    for (int i = 0; i < n; ++i) {
      x[i] = value_at(a.size() + i);
      y[i] = value_at(a.size() + n + i);
    }
    x_start = x;
  }
};

// Seconds per call of `form` under `path`, fastest of a few rounds.
double seconds_per_call(const band_form& form, int n, int k, kernel_path path, arrays& w,
                        int calls) {
  forced_path = path;
  const double seconds = kestrun::bench::fastest_pass_seconds(calls, [&] {
    std::copy(w.x_start.begin(), w.x_start.end(), w.x.begin());
    form.call(n, k, w.a.data(), w.x.data(), w.y.data());
    benchmark::DoNotOptimize(w.x.data());
    benchmark::DoNotOptimize(w.y.data());
    benchmark::ClobberMemory();
  });
  forced_path.reset();
  return seconds;
}

void run_path(benchmark::State& state, const band_form* form, int n, int k, kernel_path path) {
  arrays w(n, k);
  forced_path = path;
  const kernel_path planned = form->plan(n, k).path;
  forced_path.reset();
  if (planned != path) {
    state.SkipWithError((std::string("the plan takes ") + path_name(planned) + ", not the forced " +
                         path_name(path))
                            .c_str());
    return;
  }
  const bool chosen = form->plan(n, k).path == path;
  state.SetLabel(std::string(path_name(path)) + (chosen ? ", chosen" : ""));
  const int calls =
      smoke_run ? 1 : std::max(1, static_cast<int>(2e7 / (static_cast<double>(k + 1) * n)));
  double four_lanes = seconds_per_call(*form, n, k, kernel_path::four_lanes, w, calls);

  forced_path = path;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    std::copy(w.x_start.begin(), w.x_start.end(), w.x.begin());
    form->call(n, k, w.a.data(), w.x.data(), w.y.data());
    benchmark::DoNotOptimize(w.x.data());
    benchmark::DoNotOptimize(w.y.data());
    benchmark::ClobberMemory();
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  forced_path.reset();
  four_lanes =
      std::min(four_lanes, seconds_per_call(*form, n, k, kernel_path::four_lanes, w, calls));
  // Call time of the four-lane path over this path's: above 1, this path is
  // faster. (The copy of x is in both.)
  state.counters["vs_four_lanes"] =
      four_lanes / (seconds / static_cast<double>(state.iterations()));
}

void register_paths(bool smoke) {
  smoke_run = smoke;
  static const std::vector<band_form> forms = band_forms();
  const int n = smoke ? 512 : 4096;
  for (const band_form& form : forms) {
    for (const int k : widths) {
      for (const kernel_path path :
           {kernel_path::four_lanes, kernel_path::band_rows, kernel_path::band_dots,
            kernel_path::band_dot_sweeps, kernel_path::band_tiles, kernel_path::band_window}) {
        if (!form.accepts_path(n, k, path)) {
          continue;
        }
        std::string name =
            std::string(form.name) + "/k:" + std::to_string(k) + "/" + path_name(path);
        std::replace(name.begin(), name.end(), ' ', '_');
        benchmark::internal::Benchmark* b = benchmark::RegisterBenchmark(
            name.c_str(),
            [&form, n, k, path](benchmark::State& s) { run_path(s, &form, n, k, path); });
        b->UseRealTime();
        if (smoke) {
          b->Iterations(1);
        }
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  return kestrun::bench::run_benchmarks(argc, argv, register_paths);
}
