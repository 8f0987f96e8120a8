// kestrun-host's command in-process: solving from files, and every way it fails.
#include "host/cli/solve_command.h"

#include <gtest/gtest.h>

#include <sstream>
#include <streambuf>
#include <vector>

#include "host/cli/matrix_text.h"
#include "test_support/scratch_directory.h"

namespace kestrun::host {
namespace {

struct command_run {
  int status;
  std::string out;
  std::string err;
};

class SolveCommand : public testing::Test {
 protected:
  test_support::scratch_directory scratch;

  std::string file(const char* name, const char* contents) {
    return scratch.write(name, contents).string();
  }

  command_run run(std::vector<std::string> arguments) {
    std::ostringstream out;
    std::ostringstream err;
    const int status = run_solve_command(arguments, out, err);
    return {status, out.str(), err.str()};
  }

  std::vector<std::string> solve_arguments(const char* a, const char* b, const char* c) {
    return {KESTRUN_MODULE_PATH, file("A.txt", a), file("B.txt", b), file("C.txt", c)};
  }
};

TEST_F(SolveCommand, PrintsAndWritesTheSolution) {
  std::vector<std::string> arguments = solve_arguments("1 0\n0 2\n", "0 1\n0 0\n", "1 1\n1 1\n");
  arguments.push_back(scratch.file("X.txt").string());

  const command_run result = run(arguments);

  EXPECT_EQ(result.status, exit_solved);
  EXPECT_EQ(result.err, "");
  EXPECT_NE(result.out.find("X =\n"), std::string::npos);
  EXPECT_NE(result.out.find("relative residual"), std::string::npos);
  const host_array x = read_matrix_file(scratch.file("X.txt").string());
  EXPECT_EQ(x.dimensions, (std::vector<std::size_t>{2, 2}));
  EXPECT_NEAR(x.at(0, 0), 1.0, 1e-15);
  EXPECT_NEAR(x.at(1, 0), 0.5, 1e-15);
  EXPECT_NEAR(x.at(0, 1), 0.0, 1e-15);
  EXPECT_NEAR(x.at(1, 1), 0.25, 1e-15);
}

TEST_F(SolveCommand, HelpAndVersionPrintWithoutSolving) {
  const struct {
    const char* argument;
    std::string out_start;
  } cases[] = {
      {"--help", "usage: kestrun-host MODULE A.txt B.txt C.txt [X.txt]\n"},
      {"--version", "kestrun-host (kestrun) " KESTRUN_VERSION "\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.argument);

    const command_run result = run({c.argument});

    EXPECT_EQ(result.status, exit_solved);
    EXPECT_TRUE(result.out.starts_with(c.out_start)) << result.out;
    EXPECT_EQ(result.err, "");
  }
}

TEST_F(SolveCommand, PrintsTheModulesWarningAndStillSolves) {
  const command_run result = run(solve_arguments("1\n", "-1\n", "1\n"));

  EXPECT_EQ(result.status, exit_solved);
  EXPECT_EQ(result.err.rfind("kestrun-host: warning: A and -B have equal", 0), 0u);
}

TEST_F(SolveCommand, ReportsTheModulesErrorAndWritesNothing) {
  std::vector<std::string> arguments =
      solve_arguments("1 2 3\n4 5 6\n7 8 9\n", "1 2\n3 4\n", "1 2 3\n4 5 6\n7 8 9\n");
  arguments.push_back(scratch.file("X.txt").string());

  const command_run result = run(arguments);

  EXPECT_EQ(result.status, exit_module_error);
  EXPECT_EQ(result.err,
            "kestrun-host: error: B must be 3-by-3, not 2-by-2. [kestrun:sizeMismatch]\n");
  EXPECT_EQ(result.out, "");
  EXPECT_FALSE(std::filesystem::exists(scratch.file("X.txt")));
}

TEST_F(SolveCommand, FailsOnBadCommandLinesFilesAndModules) {
  const std::string a = file("A.txt", "1\n");
  const std::string not_a_module = file("module.txt", "not a shared object\n");
  const struct {
    const char* what;
    std::vector<std::string> arguments;
    const char* expected_start;
  } cases[] = {
      {"too few arguments", {KESTRUN_MODULE_PATH, a, a}, "usage: kestrun-host MODULE"},
      {"missing file",
       {KESTRUN_MODULE_PATH, a, a, scratch.file("none.txt").string()},
       "kestrun-host: error: "},
      {"malformed file",
       {KESTRUN_MODULE_PATH, a, a, file("bad.txt", "1 z\n")},
       "kestrun-host: error: "},
      {"not a module", {not_a_module, a, a, a}, "kestrun-host: error: cannot load module"},
      {"unwritable X.txt",
       {KESTRUN_MODULE_PATH, a, a, a, scratch.file("no/X.txt").string()},
       "kestrun-host: error: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);

    const command_run result = run(c.arguments);

    EXPECT_EQ(result.status, exit_host_error);
    EXPECT_EQ(result.err.rfind(c.expected_start, 0), 0u) << result.err;
    EXPECT_EQ(result.out, "");
  }
}

TEST_F(SolveCommand, RefusesAModuleBuiltForAnotherHost) {
  const std::string a = file("A.txt", "1\n");

  const command_run result = run({KESTRUN_FOREIGN_MODULE_PATH, a, a, a});

  EXPECT_EQ(result.status, exit_host_error);
  EXPECT_NE(result.err.find(" is a module for another host: it brings its own mxGetPr"),
            std::string::npos)
      << result.err;
  EXPECT_EQ(result.out, "");
}

// A stream whose every write fails, as standard output on a full device.
class failing_buffer : public std::streambuf {
 protected:
  int_type overflow(int_type) override { return traits_type::eof(); }
};

TEST_F(SolveCommand, EndsWithExitStatus2WhenTheSolutionCannotBeWritten) {
  failing_buffer full_device;
  std::ostream out(&full_device);
  std::ostringstream err;

  const int status = run_solve_command(solve_arguments("2\n", "3\n", "10\n"), out, err);

  EXPECT_EQ(status, exit_host_error);
  EXPECT_EQ(err.str(), "kestrun-host: error: cannot write the solution to standard output\n");
}

}  // namespace
}  // namespace kestrun::host
