// The baseline of the level2 benchmarks: a plain read loop summing an array
// of as many bytes as a kernel call touches, in bytes per second, on one
// thread or on several, each summing one contiguous slice.
#ifndef KESTRUN_BENCH_LEVEL2_READ_LOOP_HPP
#define KESTRUN_BENCH_LEVEL2_READ_LOOP_HPP

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kestrun::bench {

// An array of `bytes` bytes (rounded down to whole 32-bit words) to read.
class read_loop {
 public:
  explicit read_loop(std::size_t bytes);

  // Bytes per second of `threads` threads summing the array, thread t its
  // t-th of `threads` contiguous slices: the calling thread the first, and
  // threads - 1 std::threads started for the measurement (not pinned: the
  // scheduler places them, as it places the kernels' workers). The fastest
  // of five rounds, each of the same number of passes over the array (256 MB
  // at least, three passes at least; every thread ends a pass before any
  // starts the next); with `once`, one round of one pass.
  double bytes_per_second(int threads, bool once = false) const;

 private:
  std::vector<std::uint32_t> words_;
};

}  // namespace kestrun::bench

#endif  // KESTRUN_BENCH_LEVEL2_READ_LOOP_HPP
