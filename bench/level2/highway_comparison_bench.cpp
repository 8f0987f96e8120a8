// Google Highway against the library's own vector layer on the hot loops of
// two band paths, sgbmv "N" by rows and stbmv "L","N" by the column window
// (rendered in highway_band_paths.cpp), at order 4096 (band in cache) and
// 2^20 (band from memory) with 80 (sgbmv) and 32 (stbmv) off-diagonals. Each benchmark times, call
// by call and alternately, the Highway rendering and the kernel through its
// entry point (kestrun_sgbmv_, kestrun_stbmv_ of kestrun::level2), and beside them the plain
// read loop of level2_bench over as many bytes as the band. Before timing,
// the rendering's result is compared with the kernel's byte for byte; a
// difference stops the benchmark with an error.
//
// Counters: highway_time and own_time (seconds per call), highway/own (above
// 1: Highway is slower), highway_ratio and own_ratio (band bytes per second
// over the read loop's), read_bytes/s.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <random>
#include <vector>

#include <kestrun/level2.h>

#include "highway_band_paths.hpp"
#include "read_loop.hpp"

namespace kestrun::bench {
namespace {

constexpr int band_off_diagonals = 32;
// sgbmv "N" runs by rows only where kl + ku lies outside the column window's
// 8 to 64, so its case has 80 off-diagonals.
constexpr int by_rows_off_diagonals = 80;

// The arrays of one case: the band (shared by both renderings, so that both
// find it where the other left it in cache), and each rendering's vectors.
struct band_arrays {
  int n = 0;
  int kl = 0;
  int ku = 0;
  int lda = 0;
  std::vector<float> a;
  std::vector<float> x_start, y_start;
};

struct call_vectors {
  std::vector<float> x, y;
};

// Elements of the matrix in the band: column j holds rows j-ku .. j+kl.
std::size_t band_elements(int n, int kl, int ku) {
  std::size_t total = 0;
  for (int j = 0; j < n; ++j) {
    total += static_cast<std::size_t>(std::min(n - 1, j + kl) - std::max(0, j - ku) + 1);
  }
  return total;
}

// Values in [-1, 1) from a fixed seed; the band's off-diagonal elements
// small and its diagonal 1, so that repeated calls stay finite and normal.
band_arrays make_band(int n, int kl, int ku) {
  band_arrays b;
  b.n = n;
  b.kl = kl;
  b.ku = ku;
  b.lda = kl + ku + 1;
  std::mt19937 generator(20261222);
  std::uniform_real_distribution<float> values(-1.0f, 1.0f);
  const float scale = 1.0f / static_cast<float>(std::min(n, 4096));
  b.a.resize(static_cast<std::size_t>(b.lda) * static_cast<std::size_t>(n));
  for (float& element : b.a) {
    element = scale * values(generator);
  }
  for (std::size_t j = 0; j < static_cast<std::size_t>(n); ++j) {
    b.a[j * static_cast<std::size_t>(b.lda) + static_cast<std::size_t>(ku)] = 1.0f;
  }
  b.x_start.resize(static_cast<std::size_t>(n));
  b.y_start.resize(static_cast<std::size_t>(n));
  for (std::size_t i = 0; i < b.x_start.size(); ++i) {
    b.x_start[i] = values(generator);
    b.y_start[i] = values(generator);
  }
  return b;
}

const kestrun_fortran_length one = 1;
const float alpha = 1.0f;
const float beta = 0.5f;
const int unit = 1;

struct band_case {
  const char* name;
  int kl, ku;
  bool writes_x;  // the result is x (restored before each call), else y
  void (*highway)(const band_arrays&, call_vectors&);
  void (*own)(const band_arrays&, call_vectors&);
};

const band_case band_cases[] = {
    {"sgbmv/N", by_rows_off_diagonals / 2, by_rows_off_diagonals / 2, false,
     [](const band_arrays& b, call_vectors& v) {
       highway_general_band_product(b.n, b.n, b.kl, b.ku, alpha, b.a.data(), b.lda, v.x.data(),
                                    beta, v.y.data());
     },
     [](const band_arrays& b, call_vectors& v) {
       kestrun_sgbmv_("N", &b.n, &b.n, &b.kl, &b.ku, &alpha, b.a.data(), &b.lda, v.x.data(), &unit,
                      &beta, v.y.data(), &unit, one);
     }},
    {"stbmv/LN", band_off_diagonals, 0, true,
     [](const band_arrays& b, call_vectors& v) {
       highway_lower_band_product(b.n, b.kl, b.a.data(), b.lda, v.x.data(), false);
     },
     [](const band_arrays& b, call_vectors& v) {
       kestrun_stbmv_("L", "N", "N", &b.n, &b.kl, b.a.data(), &b.lda, v.x.data(), &unit, one, one,
                      one);
     }},
};

// One call on v, x restored first when the call overwrites it; seconds.
double timed_call(const band_case& c, const band_arrays& b, call_vectors& v,
                  void (*call)(const band_arrays&, call_vectors&)) {
  if (c.writes_x) {
    std::memcpy(v.x.data(), b.x_start.data(), v.x.size() * sizeof(float));
  }
  const auto start = std::chrono::steady_clock::now();
  call(b, v);
  benchmark::DoNotOptimize(v.x.data());
  benchmark::DoNotOptimize(v.y.data());
  benchmark::ClobberMemory();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void compare(benchmark::State& state, const band_case* c) {
  if (!highway_band_paths_available()) {
    state.SkipWithError("this processor lacks Highway's AVX2 target");
    return;
  }
  const int n = static_cast<int>(state.range(0));
  const band_arrays b = make_band(n, c->kl, c->ku);
  call_vectors highway{b.x_start, b.y_start};
  call_vectors own{b.x_start, b.y_start};

  timed_call(*c, b, highway, c->highway);
  timed_call(*c, b, own, c->own);
  const std::vector<float>& h = c->writes_x ? highway.x : highway.y;
  const std::vector<float>& o = c->writes_x ? own.x : own.y;
  if (std::memcmp(h.data(), o.data(), h.size() * sizeof(float)) != 0) {
    state.SkipWithError("the Highway rendering's result differs from the kernel's");
    return;
  }

  const std::size_t bytes = band_elements(n, c->kl, c->ku) * sizeof(float);
  const double read_rate_before = read_loop_bytes_per_second(bytes);
  double highway_seconds = 0.0;
  double own_seconds = 0.0;
  bool highway_first = true;
  for (auto _ : state) {
    if (highway_first) {
      highway_seconds += timed_call(*c, b, highway, c->highway);
      own_seconds += timed_call(*c, b, own, c->own);
    } else {
      own_seconds += timed_call(*c, b, own, c->own);
      highway_seconds += timed_call(*c, b, highway, c->highway);
    }
    highway_first = !highway_first;
  }
  // The faster of the read loops just before and after is the baseline, so
  // that the ratios err low.
  const double read_rate = std::max(read_rate_before, read_loop_bytes_per_second(bytes));

  const auto calls = static_cast<double>(state.iterations());
  const double total = static_cast<double>(bytes) * calls;
  state.counters["highway_time"] = highway_seconds / calls;
  state.counters["own_time"] = own_seconds / calls;
  state.counters["highway/own"] = highway_seconds / own_seconds;
  state.counters["highway_ratio"] = total / highway_seconds / read_rate;
  state.counters["own_ratio"] = total / own_seconds / read_rate;
  state.counters["read_bytes/s"] = read_rate;
}

const bool registered = [] {
  for (const band_case& c : band_cases) {
    benchmark::RegisterBenchmark(c.name, compare, &c)->Arg(4096)->Arg(1 << 20)->UseRealTime();
  }
  return true;
}();

}  // namespace
}  // namespace kestrun::bench

BENCHMARK_MAIN();
