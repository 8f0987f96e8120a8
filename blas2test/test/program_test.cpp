// The blas2test program end to end: the shipped names file against the
// reviewed summary file; --kernels with the project's shared kernel library, a
// faulty build, a build that reports through xerbla_, one that lacks kernels
// and one that only depends on a kernel library; limits on memory and file
// size, and a closed standard output.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cfloat>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "test_support/scratch_directory.h"
#include "test_support/text_lines.h"

namespace {

using kestrun::test_support::lines_of;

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

std::string quoted(const std::string& text) { return "'" + text + "'"; }

struct program_run {
  int status = -1;
  std::string output;
  std::string errors;
  std::string summary;
  std::string report;  // report.xml, which --junit report.xml writes
  bool summary_made = false;
  bool snapshot_left = false;
};

// Runs the program in `scratch`, with "names.txt" and unit 7 on standard
// input, as the example script does. `limits` are shell commands (ulimit) run
// before the program in its own child shell.
program_run run_program_in(const kestrun::test_support::scratch_directory& scratch,
                           const std::string& arguments, const std::string& limits = "") {
  const std::string command =
      "cd " + quoted(scratch.path().string()) + " && printf 'names.txt\\n7\\n' | (" + limits +
      " exec " + quoted(BLAS2TEST_PROGRAM) + " " + arguments + ") > out.txt 2> err.txt";
  const int raw = std::system(command.c_str());
  program_run run;
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  run.output = scratch.read("out.txt");
  run.errors = scratch.read("err.txt");
  run.summary = scratch.read("summary.txt");
  run.report = scratch.read("report.xml");
  run.summary_made = std::filesystem::exists(scratch.file("summary.txt"));
  run.snapshot_left = std::filesystem::exists(scratch.file("snapshot.txt"));
  return run;
}

// The same in a fresh directory holding the shipped names file.
program_run run_program(const std::string& arguments, const std::string& limits = "") {
  const kestrun::test_support::scratch_directory scratch;
  std::filesystem::copy_file(BLAS2TEST_NAMES_FILE, scratch.file("names.txt"));
  const program_run run = run_program_in(scratch, arguments, limits);
  EXPECT_EQ(scratch.read("names.txt"), read_file(BLAS2TEST_NAMES_FILE));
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

// --isolate forks a child per kernel from a program whose linked kernels
// may use worker threads: with a budget of four threads every kernel still
// passes, and no child hangs.
TEST(Program, IsolatedRunOfTheLinkedKernelsWithThreadsGivesTheSameSummary) {
  const program_run run = run_program("--isolate", "export KESTRUN_NUM_THREADS=4;");

  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, prompt);
  EXPECT_EQ(run.errors, "");
  expect_summary_matches(run.summary, reviewed_summary());
  EXPECT_FALSE(run.snapshot_left);
}

TEST(Program, SharedKernelLibraryGivesTheSameVerdicts) {
  const program_run run = run_program("--kernels " + quoted(BLAS2TEST_LEVEL2_DROPIN));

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
  // With --isolate the reports are made in the child processes.
  for (const char* isolate : {"", " --isolate"}) {
    SCOPED_TRACE(isolate);

    const program_run run =
        run_program("--kernels " + quoted(BLAS2TEST_REPORTING_KERNELS) + isolate);

    EXPECT_EQ(run.status, 0);
    // Every call with the option '/' reports argument 1: 832 sgemv cases
    // (52 sizes by 16 increment pairs) and 24 ssyr cases (6 sizes by 4 increments).
    EXPECT_EQ(run.output, prompt +
                              " XERBLA WAS CALLED    832 TIMES BY SGEMV, FIRST FOR ARGUMENT  1.\n"
                              " XERBLA WAS CALLED     24 TIMES BY SSYR, FIRST FOR ARGUMENT  1.\n");
    expect_summary_matches(run.summary, reviewed_summary());
  }
}

// The JUnit report read by python3's XML parser: the suite's counts, then per
// test case its name, its verdict and, for a failure, its text.
std::string parsed_report(const std::string& xml) {
  const kestrun::test_support::scratch_directory scratch;
  scratch.write("report.xml", xml);
  scratch.write(
      "read.py",
      "import sys, xml.etree.ElementTree as tree\n"
      "suite = tree.parse(sys.argv[1]).getroot().find('testsuite')\n"
      "print(suite.get('tests'), suite.get('failures'), suite.get('skipped'))\n"
      "for case in suite.findall('testcase'):\n"
      "    failure = case.find('failure')\n"
      "    verdict = 'passed' if case.find('skipped') is None else 'skipped'\n"
      "    print(case.get('name'), verdict if failure is None else failure.text, end='')\n"
      "    print('' if failure is not None else '\\n', end='')\n");
  const std::string command =
      "cd " + quoted(scratch.path().string()) + " && python3 read.py report.xml > parsed.txt 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0) << scratch.read("parsed.txt");
  return scratch.read("parsed.txt");
}

const char* const kernel_names[] = {"sgemv", "sgbmv", "ssymv", "ssbmv", "sspmv", "strmv",
                                    "stbmv", "stpmv", "strsv", "stbsv", "stpsv", "sger",
                                    "ssyr",  "sspr",  "ssyr2", "sspr2"};

TEST(Program, IsolatedRunWithReportGivesTheSameSummary) {
  const program_run run =
      run_program("--kernels " + quoted(BLAS2TEST_LEVEL2_DROPIN) + " --isolate --junit report.xml");

  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, prompt);
  expect_summary_matches(run.summary, reviewed_summary());
  EXPECT_FALSE(run.snapshot_left);
  std::string expected = "16 0 0\n";
  for (const char* kernel : kernel_names) {
    expected += std::string(kernel) + " passed\n";
  }
  EXPECT_EQ(parsed_report(run.report), expected);
}

TEST(Program, ThoroughRunAddsAPassedFurtherGridLineAfterEachReviewedLine) {
  const program_run run = run_program("--kernels " + quoted(BLAS2TEST_LEVEL2_DROPIN) +
                                      " --thorough --isolate --junit report.xml");

  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, prompt);
  const std::vector<std::string> lines = lines_of(run.summary);
  ASSERT_EQ(lines.size(), 32U) << run.summary;
  std::vector<std::string> fixed_grid;
  for (std::size_t k = 0; k < lines.size(); k += 2) {
    fixed_grid.push_back(lines[k]);
    const std::string& further = lines[k + 1];
    EXPECT_EQ(further.substr(0, 23), lines[k].substr(0, 23)) << further;
    EXPECT_EQ(further.substr(23, 38), "FURTHER GRID RECEIVED A LOSS GRADE OF ") << further;
    EXPECT_EQ(further.substr(66), " OUT OF  24") << further;
    EXPECT_NE(further.substr(61, 5), "24.00") << further;
  }
  expect_summary_matches(joined(fixed_grid), reviewed_summary());
  EXPECT_FALSE(run.snapshot_left);
  std::string expected = "16 0 0\n";
  for (const char* kernel : kernel_names) {
    expected += std::string(kernel) + " passed\n";
  }
  EXPECT_EQ(parsed_report(run.report), expected);
}

TEST(Program, ReportNamingAFileOfTheRunIsNotWritten) {
  for (const char* file : {"summary.txt", "./names.txt"}) {
    SCOPED_TRACE(file);

    const program_run run = run_program(std::string("--junit ") + file);

    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output,
              prompt + " THE JUNIT REPORT IS NOT WRITTEN: " + file + " IS A FILE OF THE RUN.\n");
    expect_summary_matches(run.summary, reviewed_summary());
  }
}

TEST(Program, IsolatedCrashFailsOnlyItsKernelAndTheRunGoesOn) {
  const program_run run = run_program("--kernels " + quoted(BLAS2TEST_FAULTY_SGEMV_SEGV) +
                                      " --isolate --junit=report.xml");

  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, prompt);
  const std::string crash =
      "  1 SUBPROGRAM SGEMV   FAILED.\n"
      " SUBPROGRAM SGEMV  ENDED THE CHECK WITH SIGNAL 11 (SIGSEGV).\n";
  ASSERT_EQ(run.summary.substr(0, crash.size()), crash);
  std::vector<std::string> reviewed_others = lines_of(reviewed_summary());
  reviewed_others.erase(reviewed_others.begin());
  expect_summary_matches(run.summary.substr(crash.size()), joined(reviewed_others));
  EXPECT_FALSE(run.snapshot_left);  // deleted at the orderly end of the run
  std::string expected = "16 1 0\nsgemv " + crash;
  for (const char* kernel : kernel_names) {
    if (std::string(kernel) != "sgemv") {
      expected += std::string(kernel) + " passed\n";
    }
  }
  EXPECT_EQ(parsed_report(run.report), expected);
}

TEST(Program, ReportOfARunStoppedAtAFailureListsTheLinesNotReachedAsSkipped) {
  const kestrun::test_support::scratch_directory scratch;
  std::string names = read_file(BLAS2TEST_NAMES_FILE);
  names.replace(names.find("STOP ON FAIL  F"), 15, "STOP ON FAIL  T");
  scratch.write("names.txt", names);

  const program_run run =
      run_program_in(scratch, "--kernels " + quoted(BLAS2TEST_FAULTY_SGEMV_SEGV) +
                                  " --isolate --junit report.xml");

  EXPECT_EQ(run.status, 0);
  std::string expected =
      "16 1 15\nsgemv   1 SUBPROGRAM SGEMV   FAILED.\n"
      " SUBPROGRAM SGEMV  ENDED THE CHECK WITH SIGNAL 11 (SIGSEGV).\n";
  for (const char* kernel : kernel_names) {
    if (std::string(kernel) != "sgemv") {
      expected += std::string(kernel) + " skipped\n";
    }
  }
  EXPECT_EQ(parsed_report(run.report), expected);
  EXPECT_TRUE(run.snapshot_left);
}

TEST(Program, UnusableLibraryEndsBeforeThePromptWithStatusOne) {
  struct library_case {
    std::string path;
    std::vector<std::string> message_parts;
  };
  const library_case cases[] = {
      {BLAS2TEST_INCOMPLETE_KERNELS, {"lacks the symbol sgbmv_"}},
      {"./no-such-library.so", {"cannot load"}},
      // Its dependency's kernels are not its own; the message names the dependency.
      {BLAS2TEST_DEPENDENCY_ONLY,
       {"lacks the symbol sgemv_ (only ", "/libkestrun-level2-dropin.so"}},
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
    for (const std::string& part : c.message_parts) {
      EXPECT_NE(lines[0].find(part), std::string::npos) << lines[0];
    }
  }
}

TEST(Program, UnknownArgumentsAreUsageErrors) {
  for (const char* arguments :
       {"--kernel x.so", "--kernels", "--kernels ''", "extra", "--isolate=0", "--isolate=x",
        "--isolate --isolate", "--junit", "--junit ''", "--junit a.xml --junit b.xml"}) {
    SCOPED_TRACE(arguments);

    const program_run run = run_program(arguments);

    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(lines_of(run.errors).size(), 1U) << run.errors;
  }
}

TEST(Program, HelpAndVersionPrintWithoutARun) {
  struct help_case {
    const char* argument;
    std::string output_start;
  };
  const help_case cases[] = {
      {"--help",
       "usage: blas2test [--kernels PATH] [--thorough] [--isolate[=SECONDS]] [--junit FILE]\n"
       "                 [--exit-status]\n"
       "       blas2test --help | --version\n"},
      {"--version", "blas2test (kestrun) " KESTRUN_VERSION "\n"},
  };
  for (const help_case& c : cases) {
    SCOPED_TRACE(c.argument);

    const program_run run = run_program(c.argument);

    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.output.starts_with(c.output_start)) << run.output;
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(run.summary, "");
  }
}

TEST(Program, ExportsItsXerblaAndNoKernel) {
  const kestrun::test_support::scratch_directory scratch;
  const std::string command = "nm -D --defined-only " + quoted(BLAS2TEST_PROGRAM_FILE) + " > " +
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
  scratch.write("input.txt", "names.txt\n7\n");
  // The pipe's reader is closed before the program starts, so its first
  // write, the prompt, goes into a pipe without a reader.
  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  ::close(pipe_ends[0]);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipe_ends[1]);
  std::string command = "cd " + quoted(scratch.path().string()) + " && exec " +
                        quoted(BLAS2TEST_PROGRAM) + " < input.txt";
  std::string shell = "sh";
  std::string option = "-c";
  char* const argv[] = {shell.data(), option.data(), command.data(), nullptr};
  pid_t child = 0;
  const int spawned = posix_spawn(&child, "/bin/sh", &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_ends[1]);
  ASSERT_EQ(spawned, 0);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);

  EXPECT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);  // not by SIGPIPE
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_FALSE(std::filesystem::exists(scratch.file("summary.txt")));
}

TEST(Program, FileSizeLimitEndsTheRunWithTheWriteDiagnostic) {
  // 512 or 1024 bytes, as the shell counts blocks: the summary file of the
  // shipped run (16 lines of 65 bytes) does not fit.
  const program_run run = run_program("", "ulimit -f 1;");

  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, prompt + " A RECORD CANNOT BE WRITTEN ON UNIT 9.  THE RUN ENDS HERE.\n");
  EXPECT_EQ(run.errors, "");
  // Whole verdict lines only, the first ones of the full run; the snapshot
  // file is deleted by the close-down.
  const std::vector<std::string> lines = lines_of(run.summary);
  ASSERT_FALSE(lines.empty());
  EXPECT_LT(lines.size(), 16U);
  EXPECT_TRUE(run.summary.ends_with('\n'));
  std::vector<std::string> reviewed = lines_of(reviewed_summary());
  reviewed.resize(lines.size());
  expect_summary_matches(run.summary, joined(reviewed));
  EXPECT_FALSE(run.snapshot_left);
}

// After a green run, a run stopped by the file-size limit leaves a failed
// JUnit report (the report of a run in progress, or the run's own with the
// write failure as an error) or none, never the green one, and under
// --exit-status the status 2.
TEST(Program, FileSizeLimitLeavesNoGreenJunitReport) {
  const kestrun::test_support::scratch_directory scratch;
  std::filesystem::copy_file(BLAS2TEST_NAMES_FILE, scratch.file("names.txt"));
  const program_run green = run_program_in(scratch, "--junit report.xml --exit-status");
  ASSERT_EQ(green.status, 0);
  ASSERT_NE(green.report.find("failures=\"0\" errors=\"0\""), std::string::npos);

  const program_run run =
      run_program_in(scratch, "--junit report.xml --exit-status", "ulimit -f 1;");

  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(lines_of(run.errors).size(), 1U) << run.errors;
  EXPECT_EQ(run.report.find("errors=\"0\""), std::string::npos) << run.report;
  if (!run.report.empty()) {
    EXPECT_NE(run.report.find("errors=\"1\""), std::string::npos) << run.report;
  }
  for (const auto& entry : std::filesystem::directory_iterator(scratch.path())) {
    EXPECT_FALSE(entry.path().filename().string().starts_with(".report.xml")) << entry.path();
  }
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool address_sanitizer = true;
#elif defined(__has_feature)
constexpr bool address_sanitizer = __has_feature(address_sanitizer);
#else
constexpr bool address_sanitizer = false;
#endif

TEST(Program, HundredMegabyteLineUnderAMemoryLimitEndsTheRunInOrder) {
  if (address_sanitizer) {
    GTEST_SKIP() << "the address sanitizer reserves more address space than the limit";
  }
#if defined(KESTRUN_TESTS_UNDER_EMULATOR)
  GTEST_SKIP() << "under qemu-user the limit binds the emulator, whose code buffer alone is larger";
#endif
  const kestrun::test_support::scratch_directory scratch;
  // Line 3 runs on for 100 MB without a line end (a sparse file of zeros
  // after its fields), like a device that never ends.
  const std::string start = "  1   SGEMV   1\n  2   SGBMV   2\n  3   SSYMV   3";
  const std::filesystem::path names = scratch.write("names.txt", start);
  constexpr std::uintmax_t size = 100'000'000;
  std::filesystem::resize_file(names, size);

  const program_run run = run_program_in(scratch, "", "ulimit -v 120000;");

  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output,
            prompt + " A RECORD ON UNIT 7 IS LONGER THAN 65536 CHARACTERS.  THE RUN ENDS HERE.\n");
  EXPECT_EQ(run.errors, "");
  EXPECT_FALSE(run.summary_made);
  EXPECT_FALSE(run.snapshot_left);
  EXPECT_EQ(std::filesystem::file_size(names), size);
  std::ifstream in(names, std::ios::binary);
  std::string head(start.size(), ' ');
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  EXPECT_EQ(head, start);
}

}  // namespace
