// Time per call of kestrun through the reference host against the same LAPACK calls made directly.
//
// Prints Google Benchmark's table, then the ratio module/bare per order
// (best of 15 interleaved repetitions). OpenBLAS runs on one thread. With
// --baseline-module=PATH it also times another build of the module (an
// earlier version, say) in the same run, interleaved with this one, and
// prints the difference per call.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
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

void time_calls(benchmark::State& state, const kestrun::host::loaded_module& timed, int n) {
  const std::vector<host_array> abc = equation(n);
  for (auto _ : state) {
    kestrun::host::call_result result = timed.call(1, abc);
    benchmark::DoNotOptimize(result.results.front().real.data());
  }
}

void module_through_host(benchmark::State& state, int n) { time_calls(state, module(), n); }

void baseline_through_host(benchmark::State& state, int n) { time_calls(state, *baseline, n); }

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

// Takes --baseline-module=PATH out of the arguments; "" when absent.
std::string take_baseline_path(std::vector<char*>& arguments) {
  const std::string option = "--baseline-module=";
  for (auto k = arguments.begin(); k != arguments.end(); ++k) {
    const std::string argument = *k;
    if (argument.starts_with(option)) {
      arguments.erase(k);
      return argument.substr(option.size());
    }
  }
  return "";
}

}  // namespace

int main(int argc, char** argv) {
  use_one_blas_thread(argv);
  std::vector<char*> arguments(argv, argv + argc);
  const std::string baseline_path = take_baseline_path(arguments);
  module();  // load before timing
  std::vector<std::pair<const char*, void (*)(benchmark::State&, int)>> timed{
      {"module_through_host/", &module_through_host},
      {"bare_lapack_sequence/", &bare_lapack_sequence}};
  if (!baseline_path.empty()) {
    static const kestrun::host::loaded_module loaded_baseline(baseline_path);
    baseline = &loaded_baseline;
    timed.push_back({"baseline_through_host/", &baseline_through_host});
  }
  for (const int n : orders) {
    for (const auto& [name, function] : timed) {
      benchmark::RegisterBenchmark((name + std::to_string(n)).c_str(), function, n)
          ->Unit(benchmark::kMicrosecond)
          ->Repetitions(15)
          ->MinTime(0.1)
          ->ComputeStatistics("min", smallest)
          ->ReportAggregatesOnly(true);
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
