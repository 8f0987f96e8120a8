// How a run ends, as a CI job sees it: the exit status with and without
// --exit-status (every file and text the same either way), the command-line
// parsing, runs that die or are ended (a kernel calling exit(0), a crash,
// SIGTERM, a library constructor calling exit) after an earlier green run,
// write failures in the JUnit report, and --isolate leaving no process
// behind.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "test_support/emulator_reports.h"
#include "test_support/scratch_directory.h"
#include "test_support/text_lines.h"

namespace {

using kestrun::test_support::lines_of;
using kestrun::test_support::scratch_directory;

constexpr const char* kernel_names[] = {"SGEMV", "SGBMV", "SSYMV", "SSBMV", "SSPMV", "STRMV",
                                        "STBMV", "STPMV", "STRSV", "STBSV", "STPSV", "SGER",
                                        "SSYR",  "SSPR",  "SSYR2", "SSPR2"};

// A names file testing the lines in `tested`, the others reported as not
// tested.
std::string names_text(const std::set<int>& tested, char stop_flag = 'F') {
  std::string text;
  for (int k = 1; k <= 16; ++k) {
    char line[32];
    std::snprintf(line, sizeof line, "%3d   %-6s%3d\n", k, kernel_names[k - 1],
                  tested.contains(k) ? k : -k);
    text += line;
  }
  return text + "SNAP  snapshot.txt\nSNAP UNIT     8\nSUMM  summary.txt\nSUMM UNIT     9\n" +
         "STOP ON FAIL  " + stop_flag + "\n";
}

std::string quoted(const std::string& text) { return "'" + text + "'"; }

struct ending {
  bool exited = false;
  int status = -1;  // the exit status, or the signal
};

// Starts the program in `scratch` with standard input from input.txt and
// its outputs in out.txt and err.txt (`redirect` in place of "> out.txt").
pid_t start_program(const scratch_directory& scratch, const std::string& arguments,
                    const std::string& redirect = "> out.txt") {
  std::string command = "cd " + quoted(scratch.path().string()) + " && exec " +
                        quoted(BLAS2TEST_PROGRAM) + " " + arguments + " < input.txt " + redirect +
                        " 2> err.txt";
  std::string shell = "sh";
  std::string option = "-c";
  char* const argv[] = {shell.data(), option.data(), command.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, "/bin/sh", nullptr, nullptr, argv, environ) != 0) {
    return -1;
  }
  return pid;
}

ending wait_for(pid_t pid) {
  int raw = 0;
  while (::waitpid(pid, &raw, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(raw)) {
    return {true, WEXITSTATUS(raw)};
  }
  return {false, WIFSIGNALED(raw) ? WTERMSIG(raw) : -1};
}

ending run_program(const scratch_directory& scratch, const std::string& arguments,
                   const std::string& redirect = "> out.txt") {
  return wait_for(start_program(scratch, arguments, redirect));
}

// Waits up to ten seconds for `condition`.
template <typename predicate>
bool eventually(predicate condition) {
  for (int tries = 0; tries < 1000; ++tries) {
    if (condition()) {
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// The report without its times, which differ from run to run.
std::string without_times(const std::string& report) {
  return std::regex_replace(report, std::regex("time=\"[0-9.]*\""), "time=\"\"");
}

// Whether process `pid` has ended (gone, or a zombie waiting for its reaper).
bool process_ended(pid_t pid) {
  if (::kill(pid, 0) != 0) {
    return true;
  }
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  std::getline(stat, text);
  const std::size_t close = text.rfind(')');
  return close != std::string::npos && text.size() > close + 2 && text[close + 2] == 'Z';
}

const std::string in_progress = "THE RUN HAS NOT ENDED.";

struct outcome_case {
  const char* what;
  const char* library;  // empty: the linked kernels
  std::set<int> tested;
  const char* options;
  int status;  // under --exit-status
  const char* input = "names.txt\n7\n";
  char stop_flag = 'F';
  const char* redirect = "> out.txt";
  const char* names_file = nullptr;  // in place of names_text(tested)
};

void PrintTo(const outcome_case& c, std::ostream* out) { *out << c.what; }

const outcome_case outcome_cases[] = {
    {"every tested kernel passes", "", {12, 13}, "", 0},
    {"every tested kernel passes, with a JUnit report", "", {12}, "--junit report.xml", 0},
    {"every further grid passes", "", {12}, "--thorough", 0},
    {"nothing is tested", "", {}, "", 0},
    {"a kernel fails", BLAS2TEST_FAULTY_SGBMV, {2, 12}, "--junit report.xml", 1},
    {"a kernel fails and the run stops there",
     BLAS2TEST_FAULTY_SGBMV,
     {2, 12},
     "",
     1,
     "names.txt\n7\n",
     'T'},
    {"a further grid fails", BLAS2TEST_FURTHER_SGER_ALPHA_ZERO, {12}, "--thorough", 1},
    {"a kernel crashes under --isolate", BLAS2TEST_FAULTY_SGEMV_SEGV, {1, 12}, "--isolate", 1},
    {"the names file is missing", "", {12}, "--junit report.xml", 2, "missing.txt\n7\n"},
    {"standard input ends early", "", {12}, "", 2, "names.txt\n"},
    {"the names file is cut short",
     "",
     {12},
     "",
     2,
     "names.txt\n7\n",
     'F',
     "> out.txt",
     "  1   SGEMV    1\n"},
    {"a field of the names file is unreadable",
     "",
     {12},
     "",
     2,
     "names.txt\n7\n",
     'F',
     "> out.txt",
     "  1   SGEMV    x\n"},
    {"a kernel closes the program's descriptors",
     BLAS2TEST_FAULTY_SGEMV_CLOSES_DESCRIPTORS,
     {1, 12},
     "--junit report.xml",
     2},
    {"standard output is closed", "", {12}, "", 2, "names.txt\n7\n", 'F', ">&-"},
};

class ExitStatus : public testing::TestWithParam<outcome_case> {};

// Under --exit-status the status tells the outcome, and a run that could not
// happen or ended early says why in one line on standard error; without it
// the status is 0. Everything else is the same with and without it.
TEST_P(ExitStatus, TellsTheOutcomeOnlyUnderTheOptionAndChangesNothingElse) {
  const outcome_case& c = GetParam();
  struct observed {
    ending end;
    std::string output;
    std::string errors;
    std::string summary;
    std::string report;
    bool snapshot_left = false;
  };
  observed runs[2];
  for (const bool with_option : {false, true}) {
    const scratch_directory scratch;
    scratch.write("names.txt",
                  c.names_file != nullptr ? c.names_file : names_text(c.tested, c.stop_flag));
    scratch.write("input.txt", c.input);
    std::string arguments = c.options;
    if (*c.library != '\0') {
      arguments += " --kernels " + quoted(c.library);
    }
    if (with_option) {
      arguments += " --exit-status";
    }
    observed& run = runs[with_option ? 1 : 0];
    run.end = run_program(scratch, arguments, c.redirect);
    run.output = scratch.read("out.txt");
    run.errors = kestrun::test_support::program_errors(scratch.read("err.txt"));
    run.summary = scratch.read("summary.txt");
    run.report = without_times(scratch.read("report.xml"));
    run.snapshot_left = std::filesystem::exists(scratch.file("snapshot.txt"));
  }
  ASSERT_TRUE(runs[0].end.exited);
  ASSERT_TRUE(runs[1].end.exited);
  EXPECT_EQ(runs[0].end.status, 0);
  EXPECT_EQ(runs[1].end.status, c.status);
  EXPECT_EQ(runs[0].errors, "");
  if (c.status == 2) {
    const std::vector<std::string> lines = lines_of(runs[1].errors);
    ASSERT_EQ(lines.size(), 1U) << runs[1].errors;
    EXPECT_TRUE(lines[0].starts_with("blas2test: the run ended early: ")) << lines[0];
  } else {
    EXPECT_EQ(runs[1].errors, "");
  }
  EXPECT_EQ(runs[1].output, runs[0].output);
  EXPECT_EQ(runs[1].summary, runs[0].summary);
  EXPECT_EQ(runs[1].report, runs[0].report);
  EXPECT_EQ(runs[1].snapshot_left, runs[0].snapshot_left);
}

INSTANTIATE_TEST_SUITE_P(Runs, ExitStatus, testing::ValuesIn(outcome_cases));

struct parsing_case {
  const char* arguments;
  int status;
  const char* output_start;  // for status 0
  const char* error_part;    // for status 1: in the one line on standard error
};

void PrintTo(const parsing_case& c, std::ostream* out) { *out << c.arguments; }

const std::string prompt_start = " ENTER NAME AND UNIT NUMBER";

const parsing_case parsing_cases[] = {
    {"--help --version", 0, "usage: blas2test", ""},
    {"--version --help", 0, "usage: blas2test", ""},
    {"--version --thorough", 0, "blas2test (kestrun) ", ""},
    {"--junit report.xml --help", 0, "usage: blas2test", ""},
    {"--junit --help", 0, "usage: blas2test", ""},
    {"--unknown --help", 0, "usage: blas2test", ""},
    {"--thorough --he", 0, "usage: blas2test", ""},
    {"--vers", 0, "blas2test (kestrun) ", ""},
    {"--", 0, prompt_start.c_str(), ""},
    {"--isolate=00001", 0, prompt_start.c_str(), ""},
    {"--isolate=000001", 0, prompt_start.c_str(), ""},
    {"--isolate=86400 --thorough --exit-status", 0, prompt_start.c_str(), ""},
    {"--thor", 0, prompt_start.c_str(), ""},
    {"--junit --thorough", 1, "", "--junit needs a value, not the option --thorough"},
    {"--kernels --junit x.xml", 1, "", "--kernels needs a value, not the option --junit"},
    {"--junit=-x.xml", 1, "", "--junit needs a value, not the option -x.xml"},
    {"--thorough --thorough", 1, "", "--thorough is given more than once"},
    {"--isolate=5 --isolate", 1, "", "--isolate is given more than once"},
    {"--exit-status --exit-status", 1, "", "--exit-status is given more than once"},
    {"--exit-status=1", 1, "", "--exit-status takes no value"},
    {"--isolate=0", 1, "", "--isolate takes a whole number of seconds"},
    {"--isolate=86401", 1, "", "--isolate takes a whole number of seconds"},
    {"--isolate=0000086401", 1, "", "--isolate takes a whole number of seconds"},
    {"--isolate 5", 1, "", "unexpected argument 5"},
    {"-- --thorough", 1, "", "unexpected argument --thorough"},
    {"--junit", 1, "", "--junit needs a value"},
    {"--kernels=", 1, "", "--kernels needs a value"},
    {"--bogus", 1, "", "unknown option --bogus"},
    {"-t", 1, "", "unknown option -t"},
};

class OptionParsing : public testing::TestWithParam<parsing_case> {};

TEST_P(OptionParsing, FollowsTheStandardRules) {
  const parsing_case& c = GetParam();
  const scratch_directory scratch;
  scratch.write("names.txt", names_text({}));
  scratch.write("input.txt", "names.txt\n7\n");

  const ending end = run_program(scratch, c.arguments);

  ASSERT_TRUE(end.exited);
  EXPECT_EQ(end.status, c.status);
  const std::string output = scratch.read("out.txt");
  const std::string errors = kestrun::test_support::program_errors(scratch.read("err.txt"));
  if (c.status == 0) {
    EXPECT_TRUE(output.starts_with(c.output_start)) << output;
    EXPECT_EQ(errors, "");
  } else {
    EXPECT_EQ(output, "");
    const std::vector<std::string> lines = lines_of(errors);
    ASSERT_EQ(lines.size(), 1U) << errors;
    EXPECT_NE(lines[0].find(c.error_part), std::string::npos) << lines[0];
    EXPECT_FALSE(std::filesystem::exists(scratch.file("summary.txt")));
  }
}

INSTANTIATE_TEST_SUITE_P(CommandLines, OptionParsing, testing::ValuesIn(parsing_cases));

// A run that dies after an earlier green run leaves neither that run's
// summary nor its report in place: the summary was emptied when it was
// opened, the report replaced by one of a run in progress.
class StaleFiles : public testing::Test {
 protected:
  void SetUp() override {
    scratch_.write("names.txt", names_text({1, 12}));
    scratch_.write("input.txt", "names.txt\n7\n");
    const ending green = run_program(scratch_, "--junit report.xml --exit-status");
    ASSERT_TRUE(green.exited);
    ASSERT_EQ(green.status, 0);
    ASSERT_NE(scratch_.read("summary.txt").find(" 12 SUBPROGRAM SGER    RECEIVED"),
              std::string::npos);
    ASSERT_NE(scratch_.read("report.xml").find("failures=\"0\" errors=\"0\""), std::string::npos);
  }

  void expect_no_stale_green() const {
    EXPECT_EQ(scratch_.read("summary.txt").find("SGER"), std::string::npos)
        << scratch_.read("summary.txt");
    const std::string report = scratch_.read("report.xml");
    EXPECT_NE(report.find(in_progress), std::string::npos) << report;
    EXPECT_NE(report.find("errors=\"1\""), std::string::npos) << report;
  }

  std::string with_library(const char* library) const {
    return "--junit report.xml --kernels " + quoted(library);
  }

  scratch_directory scratch_;
};

TEST_F(StaleFiles, KernelCallingExitZeroEndsWithStatusTwoUnderTheOption) {
  for (const bool with_option : {false, true}) {
    SCOPED_TRACE(with_option ? "--exit-status" : "without --exit-status");
    const ending end = run_program(scratch_, with_library(BLAS2TEST_FAULTY_SGEMV_EXIT_ZERO) +
                                                 (with_option ? " --exit-status" : ""));

    ASSERT_TRUE(end.exited);
    EXPECT_EQ(end.status, with_option ? 2 : 0);
    EXPECT_EQ(lines_of(scratch_.read("err.txt")).size(), with_option ? 1U : 0U);
    expect_no_stale_green();
  }
}

TEST_F(StaleFiles, CrashingKernelLeavesNoStaleGreen) {
  const ending end =
      run_program(scratch_, with_library(BLAS2TEST_FAULTY_SGEMV_SEGV) + " --exit-status");

  EXPECT_TRUE(!end.exited || end.status != 0);
  expect_no_stale_green();
}

TEST_F(StaleFiles, LibraryConstructorCallingExitLeavesNoStaleReport) {
  const ending end =
      run_program(scratch_, with_library(BLAS2TEST_EXITING_CONSTRUCTOR) + " --exit-status");

  ASSERT_TRUE(end.exited);
  EXPECT_EQ(end.status, 2);
  EXPECT_EQ(lines_of(scratch_.read("err.txt")).size(), 1U);
  EXPECT_NE(scratch_.read("report.xml").find(in_progress), std::string::npos);
}

TEST_F(StaleFiles, SigtermEndsTheRunWithStatusTwoUnderTheOption) {
  for (const char* isolate : {"", " --isolate"}) {
    SCOPED_TRACE(*isolate == '\0' ? "in process" : "--isolate");
    const pid_t pid = start_program(
        scratch_, with_library(BLAS2TEST_FAULTY_SGEMV_LOOP) + isolate + " --exit-status");
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(eventually([&] {
      return scratch_.read("report.xml").find(in_progress) != std::string::npos &&
             std::filesystem::exists(scratch_.file("snapshot.txt"));
    }));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // into the kernel's loop

    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    const ending end = wait_for(pid);

    ASSERT_TRUE(end.exited);
    EXPECT_EQ(end.status, 2);
    EXPECT_EQ(lines_of(scratch_.read("err.txt")).size(), 1U) << scratch_.read("err.txt");
    expect_no_stale_green();
    // No isolated child goes on recreating the snapshot file.
    std::filesystem::remove(scratch_.file("snapshot.txt"));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(std::filesystem::exists(scratch_.file("snapshot.txt")));
  }
}

// Two runs at once in one folder: while the first holds its files, the
// second is refused before it touches any of them, instead of blaming the
// kernels for the snapshot files colliding.
TEST(ConcurrentRuns, SecondRunInTheSameFilesIsRefused) {
  const scratch_directory scratch;
  scratch.write("names.txt", names_text({1, 12}));
  scratch.write("input.txt", "names.txt\n7\n");
  const pid_t first = start_program(
      scratch, "--isolate=30 --kernels " + quoted(BLAS2TEST_FAULTY_SGEMV_LOOP), "> first.txt");
  ASSERT_GT(first, 0);
  // The file is created before its record is written: wait for the record.
  ASSERT_TRUE(eventually([&] {
    return std::filesystem::exists(scratch.file("snapshot.txt")) &&
           scratch.read("snapshot.txt").ends_with("\n");
  }));
  const std::string snapshot = scratch.read("snapshot.txt");

  const ending second = run_program(scratch, "--exit-status");

  EXPECT_TRUE(second.exited);
  EXPECT_EQ(second.status, 2);
  EXPECT_TRUE(scratch.read("out.txt").ends_with(
      "\n THE SUMMARY FILE IS IN USE BY ANOTHER RUN.  THE RUN ENDS HERE.\n"))
      << scratch.read("out.txt");
  EXPECT_EQ(scratch.read("snapshot.txt"), snapshot);
  ::kill(first, SIGTERM);
  wait_for(first);
}

// A record that cannot be written (here the kernel closed the summary
// file's descriptor) shows in the report as an error of the line that was
// running, never as a passed line; the lines after it are not run.
TEST(JunitReport, WriteFailureIsAnErrorOfTheLineThatRan) {
  const scratch_directory scratch;
  scratch.write("names.txt", names_text({1, 12}));
  scratch.write("input.txt", "names.txt\n7\n");

  const ending end = run_program(scratch, "--junit report.xml --exit-status --kernels " +
                                              quoted(BLAS2TEST_FAULTY_SGEMV_CLOSES_DESCRIPTORS));

  ASSERT_TRUE(end.exited);
  EXPECT_EQ(end.status, 2);
  const std::string report = scratch.read("report.xml");
  EXPECT_NE(report.find("tests=\"16\" failures=\"0\" errors=\"1\" skipped=\"15\""),
            std::string::npos)
      << report;
  EXPECT_NE(report.find("<error message=\"A RECORD CANNOT BE WRITTEN ON UNIT 9.  THE RUN ENDS "
                        "HERE.\" type=\"run ended\">"),
            std::string::npos)
      << report;
  EXPECT_NE(report.find("NOT RUN: THE RUN ENDED BEFORE THIS LINE."), std::string::npos);
  EXPECT_EQ(report.find("<property name=\"precision bits\" value=\"0\"/>"), std::string::npos);
  EXPECT_TRUE(scratch.read("out.txt").ends_with(
      "\n A RECORD CANNOT BE WRITTEN ON UNIT 9.  THE RUN ENDS HERE.\n"))
      << scratch.read("out.txt");
}

// The report replaces its file whole, through a temporary file of the same
// folder that does not stay; a FIFO, a directory or the library under test
// is refused before the run.
TEST(JunitReport, ReplacesItsFileWholeAndRefusesFilesItMayNotReplace) {
  const scratch_directory scratch;
  scratch.write("names.txt", names_text({12}));
  scratch.write("input.txt", "names.txt\n7\n");
  const ending green = run_program(scratch, "--junit report.xml");
  ASSERT_TRUE(green.exited);
  EXPECT_EQ(green.status, 0);
  for (const auto& entry : std::filesystem::directory_iterator(scratch.path())) {
    EXPECT_FALSE(entry.path().filename().string().starts_with(".report.xml")) << entry.path();
  }
  EXPECT_NE(scratch.read("report.xml").find("<system-out>"), std::string::npos);

  ASSERT_EQ(::mkfifo(scratch.file("report.fifo").c_str(), 0600), 0);
  std::filesystem::create_directory(scratch.file("report.dir"));
  std::filesystem::copy_file(BLAS2TEST_FAULTY_SGEMV_SEGV, scratch.file("library.so"));
  const std::string library = scratch.read("library.so");
  for (const std::string& arguments :
       {std::string("--junit report.fifo"), std::string("--junit report.dir"),
        std::string("--kernels ./library.so --junit library.so"),
        "--kernels " + scratch.file("library.so").string() + " --junit ./library.so"}) {
    SCOPED_TRACE(arguments);
    std::filesystem::remove(scratch.file("summary.txt"));

    const ending end = run_program(scratch, arguments);

    ASSERT_TRUE(end.exited);
    EXPECT_EQ(end.status, 1);
    EXPECT_EQ(scratch.read("out.txt"), "");
    EXPECT_EQ(lines_of(scratch.read("err.txt")).size(), 1U);
    EXPECT_FALSE(std::filesystem::exists(scratch.file("summary.txt")));
    EXPECT_EQ(scratch.read("library.so"), library);
  }
}

// A kernel that starts a process of its own: under --isolate the process
// ends with the line, which ends at once instead of waiting for the process
// to let go of the child's pipe.
TEST(Isolation, ProcessAKernelStartsEndsWithItsLine) {
  const scratch_directory scratch;
  scratch.write("names.txt", names_text({1}));
  scratch.write("input.txt", "names.txt\n7\n");

  const ending end = run_program(
      scratch, "--isolate=30 --exit-status --kernels " + quoted(BLAS2TEST_FAULTY_SGEMV_FORKS));

  ASSERT_TRUE(end.exited);
  EXPECT_EQ(end.status, 0);
  EXPECT_EQ(lines_of(scratch.read("summary.txt"))[0],
            "  1 SUBPROGRAM SGEMV   RECEIVED A LOSS GRADE OF  4.00 OUT OF  24");
  const std::string pid_text = scratch.read("grandchild.pid");
  ASSERT_FALSE(pid_text.empty());
  const pid_t pid = static_cast<pid_t>(std::stoi(pid_text));
  EXPECT_TRUE(eventually([pid] { return process_ended(pid); }));
  if (!process_ended(pid)) {
    ::kill(pid, SIGKILL);
  }
}

TEST(Isolation, WhatAKernelPrintsReachesStandardOutput) {
  const scratch_directory scratch;
  scratch.write("names.txt", names_text({1}));
  scratch.write("input.txt", "names.txt\n7\n");

  const ending end =
      run_program(scratch, "--isolate --kernels " + quoted(BLAS2TEST_FAULTY_SGEMV_PRINTS));

  ASSERT_TRUE(end.exited);
  EXPECT_NE(scratch.read("out.txt").find("a line from sgemv\n"), std::string::npos)
      << scratch.read("out.txt");
}

}  // namespace
