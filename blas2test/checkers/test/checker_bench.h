// Runs one checker call in a scratch directory, with the standard streams
// captured, and hands back everything it left behind.
#ifndef KESTRUN_BLAS2TEST_CHECKERS_TEST_CHECKER_BENCH_H
#define KESTRUN_BLAS2TEST_CHECKERS_TEST_CHECKER_BENCH_H

#include <array>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "blas2test/checkers.h"
#include "blas2test/file_units.h"
#include "blas2test/kernel_set.h"
#include "test_support/scratch_directory.h"

namespace kestrun::blas2test::test {

inline constexpr int snapshot_unit = 8;
inline constexpr int summary_unit = 9;

struct checker_outcome {
  std::string summary;                  // the whole summary file
  std::string standard_output;          // what went to unit 6
  std::optional<std::string> snapshot;  // the snapshot file, when it exists
  float grade = -1.0f;
  bool failed = false;
};

class checker_bench {
 public:
  checker_bench();

  // The scratch directory the files live in, for setting up a case.
  const test_support::scratch_directory& directory() const { return directory_; }

  // Calls `run` with the snapshot file "SNAPSHOT" (blank-padded to 128
  // characters) and the summary file "SUMMARY" connected to the summary unit.
  checker_outcome run(const kernel_set& kernels, checker run, int number, std::string_view name,
                      int bits = 24, std::array<int, 2> units = {snapshot_unit, summary_unit});
  // Whether the calls that follow run the further grid too (--thorough).
  void set_thorough(bool thorough) { thorough_ = thorough; }

 private:
  test_support::scratch_directory directory_;
  std::istringstream input_;
  std::ostringstream output_;
  file_units files_;
  bool thorough_ = false;
};

}  // namespace kestrun::blas2test::test

#endif  // KESTRUN_BLAS2TEST_CHECKERS_TEST_CHECKER_BENCH_H
