// Throughput of the sixteen kernels with unit increments at order 64 (in
// cache) and 4096, and of the band kernels, every form, also at order 2^20
// (a band array of 138 MB, from memory): bytes of the matrix a call must
// touch per second, and their ratio to a plain read loop over an array of
// the same size measured in the same run. The calls and their counted bytes
// are those of kernel_cases.hpp.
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
#include <cstring>
#include <limits>
#include <optional>
#include <string>

#include "level2/internal/path_plan.hpp"

#include "kernel_cases.hpp"
#include "read_loop.hpp"
#include "smoke_option.hpp"

namespace {

using kestrun::bench::form;
using kestrun::bench::kernel_case;
using kestrun::bench::read_loop;
using kestrun::bench::workload;
using kestrun::level2::internal::kernel_path;
using kestrun::level2::internal::path_name;

// Seconds per call of the chain of a solve's multipliers, measured once
// more and kept at its fastest: the baseline, like the read loop, is measured
// just before and just after the kernel.
void measure_chain(const workload& w, std::size_t bytes, double& chain) {
  const int passes = std::max<int>(3, static_cast<int>((std::size_t{256} << 20) / bytes));
  chain = std::min(chain, kestrun::bench::chain_seconds(w, passes));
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
  const read_loop reads(bytes);
  const double read_rate_before = reads.bytes_per_second(1);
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
  const double read_rate = std::max(read_rate_before, reads.bytes_per_second(1));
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
  for (const kernel_case& c : kestrun::bench::kernel_cases()) {
    const bool banded = kestrun::bench::is_band(c.storage);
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
  return kestrun::bench::run_benchmarks(argc, argv, register_kernels);
}
