// Wall time of a full conformance run of the linked kernels with the snapshot
// file on, beside a plain loop that does only the run's snapshot file work:
// for each of the run's 7,408 cases, delete the file, create it, write a
// five-line record and close it. Target: the full run within twice that floor.
// Then the same run with --thorough, --isolate and both, against the plain run.
// Given the path of another blas2test program (a baseline build), also the
// whole program of this build against it on the shipped names file, with and
// without --thorough, the runs of the two interleaved.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "blas2test/driver.h"
#include "blas2test/file_units.h"
#include "blas2test/kernel_set.h"

namespace {

using clock_type = std::chrono::steady_clock;

constexpr int snapshot_cases = 7408;  // cases of the sixteen kernels' grids
constexpr int repetitions = 5;

double seconds_since(clock_type::time_point start) {
  return std::chrono::duration<double>(clock_type::now() - start).count();
}

// The floor: the snapshot file's life cycle and nothing else, with the
// record written in a single call.
double snapshot_floor(const std::filesystem::path& directory) {
  const std::string path = (directory / "floor-snapshot.txt").string();
  const std::string record =
      " IN SUBPROGRAM SGEMV \n"
      " TESTS ACTIVE WITH OPTION = N\n"
      "  M =   8, N =   64\n"
      " INCX = -2, INCY =  1\n"
      " KL =   7, KU =  63\n";
  const clock_type::time_point start = clock_type::now();
  for (int k = 0; k < snapshot_cases; ++k) {
    ::unlink(path.c_str());
    const int descriptor = ::open(path.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0666);
    if (descriptor < 0 ||
        ::write(descriptor, record.data(), record.size()) != static_cast<ssize_t>(record.size())) {
      std::perror("floor loop");
      std::exit(1);
    }
    ::close(descriptor);
  }
  const double elapsed = seconds_since(start);
  ::unlink(path.c_str());
  return elapsed;
}

// A run of the names file `names` in `directory`.
double full_run(const std::filesystem::path& directory, const std::string& names,
                const kestrun::blas2test::run_options& options = {}) {
  std::istringstream input(names + "\n7\n");
  std::ostringstream output;
  kestrun::blas2test::file_units files(input, output, directory);
  const clock_type::time_point start = clock_type::now();
  kestrun::blas2test::run_conformance_test(files, kestrun::blas2test::linked_kernel_set(), options);
  return seconds_since(start);
}

// A run of `program` as a process in `directory`, the shipped names file on
// standard input.
double program_run(const std::string& program, const std::filesystem::path& directory,
                   const std::string& options) {
  const std::string command = "cd '" + directory.string() + "' && printf 'names.txt\\n7\\n' | '" +
                              program + "' " + options + " > /dev/null";
  const clock_type::time_point start = clock_type::now();
  if (std::system(command.c_str()) != 0) {
    std::fprintf(stderr, "%s failed\n", command.c_str());
    std::exit(1);
  }
  return seconds_since(start);
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

// This build's program against `baseline`, `count` interleaved runs each.
void compare_programs(const std::string& baseline, const std::filesystem::path& directory) {
  constexpr int count = 11;
  std::printf("this program against %s, medians of %d interleaved runs\n", baseline.c_str(), count);
  for (const char* options : {"", "--thorough"}) {
    std::vector<double> base_times;
    std::vector<double> own_times;
    for (int k = 0; k < count; ++k) {
      base_times.push_back(program_run(baseline, directory, options));
      own_times.push_back(program_run(BLAS2TEST_PROGRAM, directory, options));
    }
    std::printf("  %-12s baseline %7.3f s, this build %7.3f s, %5.2f x\n",
                *options == '\0' ? "full run:" : "--thorough:", median(base_times),
                median(own_times), median(own_times) / median(base_times));
  }
}

int main(int argc, char** argv) {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "blas2test-bench-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  const std::filesystem::path directory = pattern;
  std::filesystem::copy_file(BLAS2TEST_NAMES_FILE, directory / "names.txt");
  // The same run with snapshot unit 0: the kernels and checkers alone.
  {
    std::ifstream shipped(BLAS2TEST_NAMES_FILE);
    std::ofstream without(directory / "no-snapshot.txt");
    int line_number = 0;
    for (std::string line; std::getline(shipped, line);) {
      without << (++line_number == 18 ? "SNAP UNIT     0" : line) << '\n';
    }
  }

  kestrun::blas2test::run_options thorough;
  thorough.thorough = true;
  kestrun::blas2test::run_options isolate;
  isolate.isolate = true;
  kestrun::blas2test::run_options both = thorough;
  both.isolate = true;
  std::vector<double> floors;
  std::vector<double> runs;
  std::vector<double> bare_runs;
  std::vector<double> thorough_runs;
  std::vector<double> isolated_runs;
  std::vector<double> thorough_isolated_runs;
  for (int k = 0; k < repetitions; ++k) {
    floors.push_back(snapshot_floor(directory));
    bare_runs.push_back(full_run(directory, "no-snapshot.txt"));
    thorough_runs.push_back(full_run(directory, "names.txt", thorough));
    isolated_runs.push_back(full_run(directory, "names.txt", isolate));
    thorough_isolated_runs.push_back(full_run(directory, "names.txt", both));
    runs.push_back(full_run(directory, "names.txt"));
  }
  const std::string summary = [&] {
    std::ifstream in(directory / "summary.txt");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }();
  if (argc > 1) {
    compare_programs(argv[1], directory);
  }
  std::filesystem::remove_all(directory);

  const double floor_time = median(floors);
  const double run_time = median(runs);
  std::printf("blas2test, medians of %d runs, files in %s\n", repetitions,
              std::filesystem::temp_directory_path().c_str());
  std::printf("  full run, snapshot file on:             %7.3f s\n", run_time);
  std::printf("  snapshot file work alone (%d cases): %7.3f s\n", snapshot_cases, floor_time);
  std::printf("  (full run, snapshot unit 0:             %7.3f s)\n", median(bare_runs));
  std::printf("  ratio full run / floor:                 %7.2f  (target <= 2.00)\n",
              run_time / floor_time);
  const auto with_option = [run_time](const char* label, const std::vector<double>& times) {
    std::printf("  full run %-24s       %7.3f s, %5.2f x the full run\n", label, median(times),
                median(times) / run_time);
  };
  with_option("--thorough:", thorough_runs);
  with_option("--isolate:", isolated_runs);
  with_option("--thorough --isolate:", thorough_isolated_runs);
  if (std::count(summary.begin(), summary.end(), '\n') != 16) {
    std::printf("  (the run did not write sixteen verdict lines)\n");
    return 1;
  }
  return 0;
}
