// The baseline of the level2 benchmarks: a plain read loop summing an array
// of as many bytes as a kernel call touches, in bytes per second.
//
// A target that includes this header compiles it with -falign-loops=64: the
// loop is a few instructions long, and placed across a 64-byte boundary it
// runs at half speed, which would flatter every ratio.
#ifndef KESTRUN_BENCH_LEVEL2_READ_LOOP_HPP
#define KESTRUN_BENCH_LEVEL2_READ_LOOP_HPP

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kestrun::bench {

// Bytes per second of a plain read loop over `bytes` bytes, best of a few passes.
inline double read_loop_bytes_per_second(std::size_t bytes) {
  std::vector<std::uint32_t> buffer(bytes / sizeof(std::uint32_t));
  for (std::size_t i = 0; i < buffer.size(); ++i) {
    buffer[i] = static_cast<std::uint32_t>(i);
  }
  const int passes = std::max<int>(3, static_cast<int>((std::size_t{256} << 20) / bytes));
  double best = 0.0;
  for (int round = 0; round < 5; ++round) {
    const auto start = std::chrono::steady_clock::now();
    std::uint32_t sum = 0;
    for (int p = 0; p < passes; ++p) {
      for (std::uint32_t v : buffer) {
        sum += v;
      }
      benchmark::DoNotOptimize(sum);
      benchmark::ClobberMemory();
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    best = std::max(best, static_cast<double>(bytes) * passes / seconds);
  }
  return best;
}

}  // namespace kestrun::bench

#endif  // KESTRUN_BENCH_LEVEL2_READ_LOOP_HPP
