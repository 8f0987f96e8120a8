// The kernels over thread counts: every kernel at order 8192 (full and packed
// storage) and the band kernels at order 2^22 with 32 off-diagonals (sgbmv
// kl = ku = 16; ssbmv, stbmv, stbsv k = 32), each with the thread budget
// (kestrun_set_num_threads) at 1, 2, 4, 8 and the processors of the
// affinity mask (counts above that left out), beside a read loop over as
// many bytes on as many threads, measured in the same run just before and
// just after the kernel, the faster kept (read_loop.hpp).
//
// One form each, with unit increments: sgemv and sgbmv "N" and "T", the
// symmetric kernels "U", the triangular ones "U","N","N"; the calls and
// their counted bytes are those of kernel_cases.hpp.
//
// Counters: matrix_bytes/s (counted bytes over the time of a call, the
// restoring of x the products and solves overwrite left out), read_bytes/s
// (the read loop on the same number of threads) and vs_read_loop, their
// ratio. For the solves also their bound: the slower of that read loop and
// the chain of the solve's multipliers (solve_chain.hpp), which no number of
// threads shortens; vs_bound is the bound's time over the kernel's, and
// chain_ns/column the chain's time per column.
//
// --smoke (an option of this program) runs every case once at order 768
// (band kernels 2^14), sizes the kernels may still split, to show that
// every case runs.
#include <benchmark/benchmark.h>
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <vector>

#include <kestrun/level2.h>

#include "kernel_cases.hpp"
#include "read_loop.hpp"
#include "smoke_option.hpp"

namespace {

using namespace kestrun::bench;

constexpr int full_order = 8192;
constexpr int band_order = 1 << 22;
constexpr int smoke_full_order = 768;
constexpr int smoke_band_order = 1 << 14;

const char* const swept_cases[] = {
    "sgemv/N",  "sgemv/T",  "sgbmv/N",  "sgbmv/T",  "ssymv/U",  "ssbmv/U",
    "sspmv/U",  "strmv/UN", "stbmv/UN", "stpmv/UN", "strsv/UN", "stbsv/UN",
    "stpsv/UN", "sger",     "ssyr/U",   "sspr/U",   "ssyr2/U",  "sspr2/U",
};

// --smoke: one call per case, and one pass of each read loop.
bool smoke_run = false;

int processors_in_affinity_mask() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) {
    return 1;
  }
  return std::max(1, CPU_COUNT(&set));
}

// 1, 2, 4, 8 and all threads, ascending, each once, none above all.
std::vector<int> swept_thread_counts() {
  const int all = processors_in_affinity_mask();
  std::vector<int> counts;
  for (const int count : {1, 2, 4, 8, all}) {
    if (count <= all && std::find(counts.begin(), counts.end(), count) == counts.end()) {
      counts.push_back(count);
    }
  }
  std::sort(counts.begin(), counts.end());
  return counts;
}

void run_sweep(benchmark::State& state, const kernel_case* c) {
  const int n = static_cast<int>(state.range(0));
  const int threads = static_cast<int>(state.range(1));
  workload w = make_workload(c->storage, n);
  const std::size_t bytes = counted_bytes(*c, n);
  const read_loop reads(bytes);
  const int chain_passes = smoke_run ? 1 : 3;
  double read_rate = reads.bytes_per_second(threads, smoke_run);
  double chain = c->chained ? chain_seconds(w, chain_passes) : 0.0;

  kestrun_set_num_threads(threads);
  double seconds = 0.0;
  for (auto _ : state) {
    if (c->resets_x) {
      std::memcpy(w.x.data(), w.x_start.data(), w.x.size() * sizeof(float));
    }
    const auto start = std::chrono::steady_clock::now();
    c->call(w);
    benchmark::DoNotOptimize(w.x.data());
    benchmark::DoNotOptimize(w.y.data());
    benchmark::ClobberMemory();
    const double call =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(call);
    seconds += call;
  }
  // Back to the budget of the environment.
  kestrun_set_num_threads(0);
  // The machine is shared: the faster of the baselines measured just before
  // and just after the kernel, so that the ratios err low.
  read_rate = std::max(read_rate, reads.bytes_per_second(threads, smoke_run));
  if (c->chained) {
    chain = std::min(chain, chain_seconds(w, chain_passes));
  }

  const double call_seconds = seconds / static_cast<double>(state.iterations());
  const double kernel_rate = static_cast<double>(bytes) / call_seconds;
  state.counters["matrix_bytes/s"] = kernel_rate;
  state.counters["read_bytes/s"] = read_rate;
  state.counters["vs_read_loop"] = kernel_rate / read_rate;
  if (c->chained) {
    const double bound = std::max(static_cast<double>(bytes) / read_rate, chain);
    state.counters["vs_bound"] = bound / call_seconds;
    state.counters["chain_ns/column"] = chain / n * 1e9;
  }
}

void register_sweep() {
  const std::vector<int> thread_counts = swept_thread_counts();
  for (const char* name : swept_cases) {
    const kernel_case& c = kernel_case_named(name);
    const int n = is_band(c.storage) ? (smoke_run ? smoke_band_order : band_order)
                                     : (smoke_run ? smoke_full_order : full_order);
    benchmark::internal::Benchmark* b = benchmark::RegisterBenchmark(c.name, run_sweep, &c)
                                            ->ArgNames({"order", "threads"})
                                            ->UseManualTime();
    for (const int threads : thread_counts) {
      b->Args({n, threads});
    }
    if (smoke_run) {
      b->Iterations(1);
    }
  }
  benchmark::AddCustomContext(
      "forms", "sgemv, sgbmv: N and T; symmetric: U; triangular: U,N,N; unit increments");
  benchmark::AddCustomContext("band", "sgbmv kl = ku = 16; ssbmv, stbmv, stbsv k = 32");
  benchmark::AddCustomContext(
      "read loop", "one contiguous slice per thread, the caller's the first; threads not pinned");
}

}  // namespace

int main(int argc, char** argv) {
  return run_benchmarks(argc, argv, [](bool smoke) {
    smoke_run = smoke;
    register_sweep();
  });
}
