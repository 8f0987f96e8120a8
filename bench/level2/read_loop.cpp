// The read loop of the level2 benchmarks (see the header).
//
// This file is compiled with -falign-loops=64: the loop is a few
// instructions long, and placed across a 64-byte boundary it runs at half
// speed, which would flatter every ratio.
#include "read_loop.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <barrier>
#include <chrono>
#include <latch>
#include <thread>

namespace kestrun::bench {
namespace {

// Sums words [first, first + count) once per pass; with several threads,
// every thread finishes a pass before any starts the next (`pass_end`), so
// each pass goes over the whole array, as each call of a kernel does: a
// thread does not read its slice again while that slice is still in its
// caches from the pass before.
template <class Barrier>
void sum_slice(const std::uint32_t* first, std::size_t count, int passes, Barrier& pass_end) {
  std::uint32_t sum = 0;
  for (int p = 0; p < passes; ++p) {
    for (std::size_t i = 0; i < count; ++i) {
      sum += first[i];
    }
    benchmark::DoNotOptimize(sum);
    benchmark::ClobberMemory();
    pass_end.arrive_and_wait();
  }
}

}  // namespace

read_loop::read_loop(std::size_t bytes) : words_(bytes / sizeof(std::uint32_t)) {
  for (std::size_t i = 0; i < words_.size(); ++i) {
    words_[i] = static_cast<std::uint32_t>(i);
  }
}

double read_loop::bytes_per_second(int threads, bool once) const {
  const std::size_t bytes = words_.size() * sizeof(std::uint32_t);
  const int passes = once ? 1
                          : std::max<int>(3, static_cast<int>((std::size_t{256} << 20) /
                                                              std::max<std::size_t>(bytes, 1)));
  const auto slice_start = [&](int t) {
    return words_.size() / static_cast<std::size_t>(threads) * static_cast<std::size_t>(t) +
           std::min(words_.size() % static_cast<std::size_t>(threads), static_cast<std::size_t>(t));
  };
  std::barrier pass_end(threads);
  const auto read_slice = [&](int t) {
    sum_slice(words_.data() + slice_start(t), slice_start(t + 1) - slice_start(t), passes,
              pass_end);
  };
  double best = 0.0;
  for (int round = 0; round < (once ? 1 : 5); ++round) {
    // The clock starts when every thread is running and waiting to read.
    std::latch ready(threads);
    std::vector<std::jthread> others;
    for (int t = 1; t < threads; ++t) {
      others.emplace_back([&, t] {
        ready.arrive_and_wait();
        read_slice(t);
      });
    }
    ready.arrive_and_wait();
    const auto start = std::chrono::steady_clock::now();
    read_slice(0);
    for (std::jthread& other : others) {
      other.join();
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    best = std::max(best, static_cast<double>(bytes) * passes / seconds);
  }
  return best;
}

}  // namespace kestrun::bench
