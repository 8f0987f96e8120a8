// Time per call of kestrun through the reference host against the same LAPACK calls made directly.
//
// Prints Google Benchmark's table, then the ratio module/bare per order
// (best of 15 interleaved repetitions). OpenBLAS runs on one thread. With
// --baseline-module=PATH it also times another build of the module (an
// earlier version, say) in the same run, interleaved with this one, and
// prints the difference per call; --baseline-first loads it before this one.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "gateway/lapack.h"
#include "host/api/loaded_module.h"

namespace {

using kestrun::host::host_array;

constexpr int orders[] = {1, 10, 50, 100};

// A, B, C of order n with A and B diagonally dominant: a regular equation.
std::vector<host_array> equation(int n) {
  std::mt19937 generator(static_cast<unsigned>(n));
  std::uniform_real_distribution<double> uniform(-1.0, 1.0);
  std::vector<host_array> abc;
  for (int k = 0; k < 3; ++k) {
    std::vector<double> values(static_cast<std::size_t>(n) * n);
    for (double& value : values) {
      value = uniform(generator);
    }
    for (int i = 0; k < 2 && i < n; ++i) {
      values[static_cast<std::size_t>(i) * n + i] += 2.0 * n;
    }
    abc.push_back(host_array::double_matrix(n, n, std::move(values)));
  }
  return abc;
}

const kestrun::host::loaded_module& module() {
  static const kestrun::host::loaded_module loaded(KESTRUN_MODULE_PATH);
  return loaded;
}

// The module given with --baseline-module, when it is.
const kestrun::host::loaded_module* baseline = nullptr;

// One function for this module and the baseline alike, so that both are
// timed by the same code.
void calls_through_host(benchmark::State& state, const kestrun::host::loaded_module* timed, int n) {
  const std::vector<host_array> abc = equation(n);
  for (auto _ : state) {
    kestrun::host::call_result result = timed->call(1, abc);
    benchmark::DoNotOptimize(result.results.front().real.data());
  }
}

// The solver's call sequence on scratch allocated once: copy of C (the
// solve overwrites it), then the LAPACK and BLAS calls in the same order.
void bare_lapack_sequence(benchmark::State& state, int n) {
  const std::vector<host_array> abc = equation(n);
  const std::size_t nn = static_cast<std::size_t>(n) * n;
  std::vector<double> c(nn), x(nn), ua(nn), ta(nn), ub(nn), tb(nn), w(nn);
  std::vector<double> tau(n), work(2 * n), wr(n), wi(n);
  const int ilo = 1, lwork = 2 * n, isgn = 1;
  const double one = 1.0, zero = 0.0;
  int info = 0;
  double scale = 1.0;
  const auto factorise = [&](const double* m, double* q, double* t) {
    dlacpy_("A", &n, &n, m, &n, q, &n, 1);
    dgehrd_(&n, &ilo, &n, q, &n, tau.data(), work.data(), &lwork, &info);
    for (int j = 0; j < n; ++j) {
      for (int i = 0; i <= j + 1 && i < n; ++i) {
        t[j * n + i] = q[j * n + i];
      }
    }
    dorghr_(&n, &ilo, &n, q, &n, tau.data(), work.data(), &lwork, &info);
    dhseqr_("S", "V", &n, &ilo, &n, t, &n, wr.data(), wi.data(), q, &n, work.data(), &lwork, &info,
            1, 1);
  };
  for (auto _ : state) {
    c = abc[2].real;
    factorise(abc[0].real.data(), ua.data(), ta.data());
    factorise(abc[1].real.data(), ub.data(), tb.data());
    dgemm_("T", "N", &n, &n, &n, &one, ua.data(), &n, c.data(), &n, &zero, w.data(), &n, 1, 1);
    dgemm_("N", "N", &n, &n, &n, &one, w.data(), &n, ub.data(), &n, &zero, c.data(), &n, 1, 1);
    dtrsyl_("N", "N", &isgn, &n, &n, ta.data(), &n, tb.data(), &n, c.data(), &n, &scale, &info, 1,
            1);
    dgemm_("N", "N", &n, &n, &n, &one, ua.data(), &n, c.data(), &n, &zero, x.data(), &n, 1, 1);
    dgemm_("N", "T", &n, &n, &n, &one, x.data(), &n, ub.data(), &n, &zero, w.data(), &n, 1, 1);
    dlacpy_("A", &n, &n, w.data(), &n, x.data(), &n, 1);
    benchmark::DoNotOptimize(x.data());
  }
}

// The best repetition: the least disturbed by other work on the machine.
double smallest(const std::vector<double>& times) {
  return *std::min_element(times.begin(), times.end());
}

// Console output as usual, keeping each benchmark's best time per call.
class ratio_reporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.aggregate_name == "min") {
        best_[run.run_name.function_name] = run.GetAdjustedRealTime();
      }
    }
  }

  void print_ratios() const {
    std::printf("\norder  module via host (us)  bare LAPACK (us)  ratio (target <= 1.05)\n");
    for (const int n : orders) {
      const auto module_run = best_.find("module_through_host/" + std::to_string(n));
      const auto bare_run = best_.find("bare_lapack_sequence/" + std::to_string(n));
      if (module_run == best_.end() || bare_run == best_.end()) {
        continue;  // left out by --benchmark_filter
      }
      const double module_time = module_run->second;
      const double bare_time = bare_run->second;
      std::printf("%5d  %20.3f  %16.3f  %6.3f\n", n, module_time, bare_time,
                  module_time / bare_time);
    }
  }

  void print_baseline_differences() const {
    std::printf("\norder  baseline via host (us)  module via host (us)  difference (us)  ratio\n");
    for (const int n : orders) {
      const auto module_run = best_.find("module_through_host/" + std::to_string(n));
      const auto baseline_run = best_.find("baseline_through_host/" + std::to_string(n));
      if (module_run == best_.end() || baseline_run == best_.end()) {
        continue;
      }
      std::printf("%5d  %22.3f  %20.3f  %+15.3f  %5.3f\n", n, baseline_run->second,
                  module_run->second, module_run->second - baseline_run->second,
                  module_run->second / baseline_run->second);
    }
  }

 private:
  std::map<std::string, double> best_;
};

// OpenBLAS reads its thread count when it is loaded, before main: without
// OPENBLAS_NUM_THREADS the program sets it to 1 and starts itself again.
void use_one_blas_thread(char** argv) {
  if (std::getenv("OPENBLAS_NUM_THREADS") == nullptr) {
    setenv("OPENBLAS_NUM_THREADS", "1", 1);
    execv("/proc/self/exe", argv);
    std::perror("kestrun_module_bench: cannot restart with OPENBLAS_NUM_THREADS=1");
  }
}

// Takes the option `name` (e.g. "--baseline-first") or `name`=VALUE out of
// the arguments; returns VALUE, "" for the bare option, nullopt when absent.
std::optional<std::string> take_option(std::vector<char*>& arguments, const std::string& name) {
  for (auto k = arguments.begin() + 1; k != arguments.end(); ++k) {
    const std::string argument = *k;
    if (argument == name || argument.starts_with(name + "=")) {
      arguments.erase(k);
      return argument.size() > name.size() ? argument.substr(name.size() + 1) : "";
    }
  }
  return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  use_one_blas_thread(argv);
  std::vector<char*> arguments(argv, argv + argc);
  const std::optional<std::string> baseline_path = take_option(arguments, "--baseline-module");
  // The module loaded first runs an order-1 call measurably slower here
  // (about 0.05 us, whichever build it is): compare in both load orders.
  const bool baseline_first = take_option(arguments, "--baseline-first").has_value();
  if (baseline_path.has_value()) {
    static std::optional<kestrun::host::loaded_module> loaded_baseline;
    if (!baseline_first) {
      module();
    }
    loaded_baseline.emplace(*baseline_path);
    baseline = &*loaded_baseline;
  }
  module();  // load before timing
  const auto time_per_call = [](benchmark::internal::Benchmark* timed) {
    timed->Unit(benchmark::kMicrosecond)
        ->Repetitions(15)
        ->MinTime(0.1)
        ->ComputeStatistics("min", smallest)
        ->ReportAggregatesOnly(true);
  };
  for (const int n : orders) {
    const std::string order = std::to_string(n);
    time_per_call(benchmark::RegisterBenchmark(("module_through_host/" + order).c_str(),
                                               calls_through_host, &module(), n));
    time_per_call(benchmark::RegisterBenchmark(("bare_lapack_sequence/" + order).c_str(),
                                               bare_lapack_sequence, n));
    if (baseline != nullptr) {
      time_per_call(benchmark::RegisterBenchmark(("baseline_through_host/" + order).c_str(),
                                                 calls_through_host, baseline, n));
    }
  }
  // Repetitions of all benchmarks run in random interleaved order, so that a
  // change of machine load between them hits both sides of a ratio alike.
  std::string interleaving = "--benchmark_enable_random_interleaving=true";
  arguments.insert(arguments.begin() + 1, interleaving.data());
  int argument_count = static_cast<int>(arguments.size());
  benchmark::Initialize(&argument_count, arguments.data());
  ratio_reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.print_ratios();
  if (baseline != nullptr) {
    reporter.print_baseline_differences();
  }
  benchmark::Shutdown();
  return 0;
}
