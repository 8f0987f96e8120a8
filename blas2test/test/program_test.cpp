// The blas2test program end to end: the shipped names file against the
// reviewed summary file, and --kernels with the project's shared kernel
// library, a faulty build, a build that reports through xerbla_ and one that
// lacks kernels.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cfloat>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "test_support/scratch_directory.h"

namespace {

const std::string prompt =
    " ENTER NAME AND UNIT NUMBER OF FILE CONTAINING NAMES OF SUBPROGRAMS AND \n"
    " SUMMARY FILES.  ONE ITEM PER LINE, PLEASE.\n"
    "\n";

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream contents;
  contents << in.rdbuf();
  return contents.str();
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) {
    lines.push_back(line);
  }
  return lines;
}

std::string quoted(const std::string& text) { return "'" + text + "'"; }

struct program_run {
  int status = -1;
  std::string output;
  std::string errors;
  std::string summary;
  bool snapshot_left = false;
};

// Runs the program in a fresh directory holding the shipped names file, with
// "names.txt" and unit 7 on standard input, as the example script does.
program_run run_program(const std::string& arguments) {
  const kestrun::test_support::scratch_directory scratch;
  std::filesystem::copy_file(BLAS2TEST_NAMES_FILE, scratch.file("names.txt"));
  const std::string command = "cd " + quoted(scratch.path().string()) +
                              " && printf 'names.txt\\n7\\n' | " + quoted(BLAS2TEST_PROGRAM) + " " +
                              arguments + " > out.txt 2> err.txt";
  const int raw = std::system(command.c_str());
  program_run run;
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  run.output = scratch.read("out.txt");
  run.errors = scratch.read("err.txt");
  run.summary = scratch.read("summary.txt");
  run.snapshot_left = std::filesystem::exists(scratch.file("snapshot.txt"));
  return run;
}

bool is_loss_grade_line(const std::string& line) {
  return line.size() == 64 && line.substr(23, 25) == "RECEIVED A LOSS GRADE OF " &&
         line.substr(53) == " OUT OF  24";
}

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    text += line + "\n";
  }
  return text;
}

// Builds whose arithmetic rounds every operation to its type (SSE) must
// reproduce the reviewed summary byte for byte; x87 builds, with their wider
// intermediates, must give the same lines except that a loss grade may
// differ by up to one bit.
constexpr bool exact_arithmetic = FLT_EVAL_METHOD == 0;
constexpr double grade_tolerance = 1.0;

void expect_summary_matches(const std::string& summary, const std::string& reviewed) {
  if (exact_arithmetic) {
    EXPECT_EQ(summary, reviewed);
    return;
  }
  const std::vector<std::string> lines = lines_of(summary);
  const std::vector<std::string> expected = lines_of(reviewed);
  ASSERT_EQ(lines.size(), expected.size());
  for (std::size_t k = 0; k < lines.size(); ++k) {
    SCOPED_TRACE(expected[k]);
    if (is_loss_grade_line(lines[k]) && is_loss_grade_line(expected[k])) {
      EXPECT_EQ(lines[k].substr(0, 48), expected[k].substr(0, 48));
      EXPECT_LE(std::abs(std::stod(lines[k].substr(48, 5)) - std::stod(expected[k].substr(48, 5))),
                grade_tolerance)
          << lines[k];
    } else {
      EXPECT_EQ(lines[k], expected[k]);
    }
  }
}

const std::string& reviewed_summary() {
  static const std::string text = read_file(BLAS2TEST_GOLDEN_SUMMARY);
  return text;
}

TEST(Program, ShippedNamesFileGradesAllSixteenKernels) {
  const program_run run = run_program("");

  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, prompt);
  EXPECT_EQ(run.errors, "");
  const std::vector<std::string> lines = lines_of(run.summary);
  ASSERT_EQ(lines.size(), 16U) << run.summary;
  for (const std::string& line : lines) {
    EXPECT_TRUE(is_loss_grade_line(line)) << line;
    EXPECT_EQ(line.find("FAILED"), std::string::npos) << line;
    EXPECT_NE(line.substr(48, 5), "24.00") << line;
  }
  EXPECT_FALSE(run.snapshot_left);
  expect_summary_matches(run.summary, reviewed_summary());
}

TEST(Program, SharedKernelLibraryGivesTheSameVerdicts) {
  const program_run run = run_program("--kernels " + quoted(BLAS2TEST_LEVEL2_SHARED));

  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, prompt);
  expect_summary_matches(run.summary, reviewed_summary());
  EXPECT_FALSE(run.snapshot_left);
}

TEST(Program, FaultyLibraryFailsOnlyItsFaultyKernel) {
  const program_run run = run_program("--kernels=" + quoted(BLAS2TEST_FAULTY_SGBMV));

  EXPECT_EQ(run.status, 0);
  const std::vector<std::string> lines = lines_of(run.summary);
  const std::vector<std::string> reviewed = lines_of(reviewed_summary());
  ASSERT_GE(lines.size(), 16U) << run.summary;
  // sgbmv's first invalid call (option '/') changes y, argument 12: one
  // five-line argument record, then the failed line.
  ASSERT_EQ(lines.size(), 21U) << run.summary;
  EXPECT_EQ(lines[1], " IN SUBPROGRAM SGBMV ");
  EXPECT_EQ(lines[2], " ARGUMENT 12 WAS CHANGED WITH INVALID INPUT.");
  EXPECT_EQ(lines[6], "  2 SUBPROGRAM SGBMV   FAILED.");
  // Every other kernel keeps its reviewed verdict.
  std::vector<std::string> others = lines;
  others.erase(others.begin() + 1, others.begin() + 7);
  std::vector<std::string> reviewed_others = reviewed;
  reviewed_others.erase(reviewed_others.begin() + 1);
  expect_summary_matches(joined(others), joined(reviewed_others));
}

TEST(Program, ReportsWhatALibraryPassesToXerbla) {
  const program_run run = run_program("--kernels " + quoted(BLAS2TEST_REPORTING_KERNELS));

  EXPECT_EQ(run.status, 0);
  // Every call with the option '/' reports argument 1: 832 sgemv cases
  // (52 sizes by 16 increment pairs) and 24 ssyr cases (6 sizes by 4 increments).
  EXPECT_EQ(run.output, prompt +
                            " XERBLA WAS CALLED    832 TIMES BY SGEMV, FIRST FOR ARGUMENT  1.\n"
                            " XERBLA WAS CALLED     24 TIMES BY SSYR, FIRST FOR ARGUMENT  1.\n");
  expect_summary_matches(run.summary, reviewed_summary());
}

TEST(Program, UnusableLibraryEndsBeforeThePromptWithStatusOne) {
  struct library_case {
    std::string path;
    std::string message_part;
  };
  const library_case cases[] = {
      {BLAS2TEST_INCOMPLETE_KERNELS, "lacks the symbol sgbmv_"},
      {"./no-such-library.so", "cannot load"},
  };
  for (const library_case& c : cases) {
    SCOPED_TRACE(c.path);

    const program_run run = run_program("--kernels " + quoted(c.path));

    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.summary, "");
    const std::vector<std::string> lines = lines_of(run.errors);
    ASSERT_EQ(lines.size(), 1U) << run.errors;
    EXPECT_NE(lines[0].find(c.path), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(c.message_part), std::string::npos) << lines[0];
  }
}

TEST(Program, UnknownArgumentsAreUsageErrors) {
  for (const char* arguments : {"--kernel x.so", "--kernels", "--kernels ''", "extra"}) {
    SCOPED_TRACE(arguments);

    const program_run run = run_program(arguments);

    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(lines_of(run.errors).size(), 1U) << run.errors;
  }
}

TEST(Program, ExportsItsXerblaAndNoKernel) {
  const kestrun::test_support::scratch_directory scratch;
  const std::string command = "nm -D --defined-only " + quoted(BLAS2TEST_PROGRAM) + " > " +
                              quoted(scratch.file("symbols.txt").string()) + " 2>/dev/null";
  if (std::system(command.c_str()) != 0) {
    GTEST_SKIP() << "nm cannot read the program";
  }

  std::vector<std::string> names;
  for (const std::string& line : lines_of(scratch.read("symbols.txt"))) {
    names.push_back(line.substr(line.rfind(' ') + 1));
  }

  EXPECT_NE(std::find(names.begin(), names.end(), "xerbla_"), names.end());
  for (const char* internal : {"sgemv_", "sspr2_", "lsame_"}) {
    EXPECT_EQ(std::find(names.begin(), names.end(), internal), names.end()) << internal;
  }
}

TEST(Program, ClosedStandardOutputEndsTheRunWithStatusZero) {
  const kestrun::test_support::scratch_directory scratch;
  std::filesystem::copy_file(BLAS2TEST_NAMES_FILE, scratch.file("names.txt"));
  // The reader of the pipe is gone before the program starts and writes its prompt.
  const std::string command = "cd " + quoted(scratch.path().string()) +
                              " && (printf 'names.txt\\n7\\n' | (sleep 0.3; exec " +
                              quoted(BLAS2TEST_PROGRAM) + "); echo $? > status.txt) | true";

  ASSERT_EQ(std::system(command.c_str()), 0);

  EXPECT_EQ(scratch.read("status.txt"), "0\n");  // not killed by SIGPIPE
}

}  // namespace
