// Runs one checker call in a scratch directory with captured standard streams.
#include "blas2test/checkers/test/checker_bench.h"

#include <filesystem>

namespace kestrun::blas2test::test {

// Runs a checker with its summary unit open in the scratch directory, then collects the verdict,
// the files and the captured output. The summary is closed before it is read back, so the text is
// complete.
checker_bench::checker_bench() : files_(input_, output_, directory_.path()) {}

checker_outcome checker_bench::run(const kernel_set& kernels, checker run, int number,
                                   std::string_view name, int bits, std::array<int, 2> units) {
  std::string snapshot_name = "SNAPSHOT";
  snapshot_name.resize(128, ' ');
  checker_outcome outcome;
  files_.open(units[1], "SUMMARY", file_status::unknown);
  checker_context context{files_, kernels, thorough_};
  const checker_verdict verdict =
      run(context, {number, name, bits, snapshot_name, units[0], units[1]});
  outcome.grade = verdict.grade;
  outcome.failed = verdict.failed;
  files_.close(units[1], close_mode::keep);
  outcome.summary = directory_.read("SUMMARY");
  // The stream is not cleared between calls, so a second run on one bench also returns the first
  // run's output.
  outcome.standard_output = output_.str();
  if (std::filesystem::exists(directory_.file("SNAPSHOT"))) {
    outcome.snapshot = directory_.read("SNAPSHOT");
  }
  return outcome;
}

}  // namespace kestrun::blas2test::test
