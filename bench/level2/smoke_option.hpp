// The benchmarks' own option --smoke: run every case once at small sizes, so
// that the test suite shows every benchmark runs and asserts its paths.
#ifndef KESTRUN_BENCH_LEVEL2_SMOKE_OPTION_HPP
#define KESTRUN_BENCH_LEVEL2_SMOKE_OPTION_HPP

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

}  // namespace kestrun::bench

#endif  // KESTRUN_BENCH_LEVEL2_SMOKE_OPTION_HPP
