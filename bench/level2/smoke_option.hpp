// The benchmarks' command line: their own option --smoke (run every case
// once at small sizes, so that the test suite shows every benchmark runs and
// asserts its paths), then Google Benchmark's options and the run.
#ifndef KESTRUN_BENCH_LEVEL2_SMOKE_OPTION_HPP
#define KESTRUN_BENCH_LEVEL2_SMOKE_OPTION_HPP

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string_view>

namespace kestrun::bench {

// Whether the arguments hold --smoke; removes it from them.
inline bool take_smoke_option(int& argc, char** argv) {
  char** const end = argv + argc;
  char** const kept =
      std::remove_if(argv + 1, end, [](const char* a) { return std::string_view(a) == "--smoke"; });
  const bool smoke = kept != end;
  argc = static_cast<int>(kept - argv);
  return smoke;
}

// The main program: register_cases(smoke) registers the cases, then the
// registered cases run under the remaining options; 1 for an option that
// neither knows.
template <class Register>
int run_benchmarks(int argc, char** argv, Register register_cases) {
  register_cases(take_smoke_option(argc, argv));
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace kestrun::bench

#endif  // KESTRUN_BENCH_LEVEL2_SMOKE_OPTION_HPP
