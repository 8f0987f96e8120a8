// kestrun-host's command in-process: solving from files, and every way it fails.
#include "host/cli/solve_command.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <streambuf>
#include <vector>

#include "host/cli/matrix_text.h"
#include "test_support/scratch_directory.h"

namespace kestrun::host {
namespace {

// Calls run_solve_command in-process with string streams and checks the exit status, both outputs
// and the files left behind. The fixture's scratch directory holds the inputs: solve_arguments
// writes A, B and C and returns the command line, and run executes it and gathers everything into
// a command_run. Tests that need an output file append its path as a fifth argument. Others change
// the current directory through a guard object, or replace the output stream with one that cannot
// be written.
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

  // Module, A, B, C is the order the command expects. The file names are fixed, so a test calls
  // this once for its one equation.
  std::vector<std::string> solve_arguments(const char* a, const char* b, const char* c) {
    return {KESTRUN_MODULE_PATH, file("A.txt", a), file("B.txt", b), file("C.txt", c)};
  }
};

TEST_F(SolveCommand, PrintsAndWritesTheSolution) {
  // B's single 1 adds the first column of X to the second in XB. The first column is 1/1 and 1/2;
  // the second is (1 - 1)/1 = 0 and (1 - 0.5)/2 = 0.25, which tells AX + XB apart from AX + XBᵀ.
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
    // Only the start of the output is compared, so help text after the usage line can change
    // without touching this table.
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
  // A = 1 and -B = 1 coincide, so the equation reads 0 · x = 1. The module solves a perturbed one
  // and warns, and the status still says solved.
  const command_run result = run(solve_arguments("1\n", "-1\n", "1\n"));

  EXPECT_EQ(result.status, exit_solved);
  EXPECT_EQ(result.err.rfind("kestrun-host: warning: A and -B have equal", 0), 0u);
}

TEST_F(SolveCommand, ReportsTheModulesErrorAndWritesNothing) {
  // A and C are both 3-by-3, so the 2-by-2 B is the only mismatch.
  std::vector<std::string> arguments =
      solve_arguments("1 2 3\n4 5 6\n7 8 9\n", "1 2\n3 4\n", "1 2 3\n4 5 6\n7 8 9\n");
  arguments.push_back(scratch.file("X.txt").string());

  const command_run result = run(arguments);

  EXPECT_EQ(result.status, exit_module_error);
  EXPECT_EQ(result.err,
            "kestrun-host: error: B must be 3-by-3, not 2-by-2. [kestrun:sizeMismatch]\n");
  EXPECT_EQ(result.out, "");
  // Not even an empty file may remain, so X.txt must not be opened before the module has
  // succeeded.
  EXPECT_FALSE(std::filesystem::exists(scratch.file("X.txt")));
}

TEST_F(SolveCommand, FailsOnBadCommandLinesFilesAndModules) {
  const std::string a = file("A.txt", "1\n");
  const std::string not_a_module = file("module.txt", "not a shared object\n");
  // Failures the host itself finds, before or after the module runs; they share one status,
  // distinct from exit_module_error. The expected text is only a prefix, because some messages go
  // on with paths or the loader's own words.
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
      {"empty module name", {"", a, a, a}, "usage: kestrun-host MODULE"},
      {"CR-only line ends",
       {KESTRUN_MODULE_PATH, file("cr.txt", "1 2\r3 4\r"), a, a},
       "kestrun-host: error: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);

    const command_run result = run(c.arguments);

    EXPECT_EQ(result.status, exit_host_error);
    EXPECT_EQ(result.err.rfind(c.expected_start, 0), 0u) << result.err;
    // Holds for the unwritable X.txt too, although 1x + x·1 = 1 is solvable: writing the file has
    // to be tried before the solution is printed.
    EXPECT_EQ(result.out, "");
  }
}

TEST_F(SolveCommand, RefusesAModuleBuiltForAnotherHost) {
  const std::string a = file("A.txt", "1\n");

  // The files are valid, so the refusal can come only from the module, which defines an mxGetPr of
  // its own.
  const command_run result = run({KESTRUN_FOREIGN_MODULE_PATH, a, a, a});

  EXPECT_EQ(result.status, exit_host_error);
  EXPECT_NE(result.err.find(" is a module for another host: it brings its own mxGetPr"),
            std::string::npos)
      << result.err;
  EXPECT_EQ(result.out, "");
}

TEST_F(SolveCommand, RefusesALineWithACarriageReturnInside) {
  // With no LF the whole text is one line. The carriage return at its end would be accepted, but
  // the one between 2 and 3 would silently join two rows, so the line is rejected.
  const std::string cr_only = file("A.txt", "1 2\r3 4\r");

  const command_run result = run({KESTRUN_MODULE_PATH, cr_only, cr_only, cr_only});

  EXPECT_EQ(result.status, exit_host_error);
  EXPECT_EQ(result.err, "kestrun-host: error: " + cr_only +
                            " line 1: carriage return inside the line (line ends must be LF or "
                            "CR LF)\n");
  EXPECT_EQ(result.out, "");
}

// Restores the current directory when the test ends.
class in_directory {
 public:
  explicit in_directory(const std::filesystem::path& directory)
      : previous_(std::filesystem::current_path()) {
    // The old directory has already been stored by the initialiser above; after this call it could
    // no longer be asked for.
    std::filesystem::current_path(directory);
  }
  // The current directory belongs to the whole process, so later tests would inherit a change left
  // behind. A local guard is destroyed before the fixture's `scratch`, so the process has left
  // that directory by then.
  ~in_directory() { std::filesystem::current_path(previous_); }
  in_directory(const in_directory&) = delete;
  in_directory& operator=(const in_directory&) = delete;

 private:
  std::filesystem::path previous_;
};

TEST_F(SolveCommand, LoadsAModuleNamedWithoutASlashFromTheCurrentDirectory) {
  const std::string name = std::filesystem::path(KESTRUN_MODULE_PATH).filename().string();
  // Copied before the guard below changes directory, so that a relative KESTRUN_MODULE_PATH still
  // resolves.
  std::filesystem::copy_file(KESTRUN_MODULE_PATH, scratch.file(name));
  const std::vector<std::string> arguments{name, file("A.txt", "2\n"), file("B.txt", "3\n"),
                                           file("C.txt", "10\n")};
  const in_directory module_folder(scratch.path());

  const command_run result = run(arguments);

  EXPECT_EQ(result.status, exit_solved) << result.err;
  // 2x + x·3 = 10 gives x = 2, which proves that the module was not just loaded but also called.
  EXPECT_NE(result.out.find("X =\n                 2\n"), std::string::npos) << result.out;
}

// A name without a slash is never looked for on the loader's search path:
// the C library's libm.so.6, loaded in every process, is not taken.
TEST_F(SolveCommand, NeverSearchesTheLoaderPathForTheModule) {
  const std::string a = file("A.txt", "1\n");
  // The folder holds only A.txt, so ./libm.so.6 does not exist there.
  const in_directory empty_folder(scratch.path());

  // dlopen searches its path only for names without a slash. The "./" in the expected message
  // shows that the name was turned into a path first, which rules out that search and a match with
  // the library already loaded.
  const command_run result = run({"libm.so.6", a, a, a});

  EXPECT_EQ(result.status, exit_host_error);
  EXPECT_EQ(result.err.rfind("kestrun-host: error: cannot load module libm.so.6: ./libm.so.6: ", 0),
            0u)
      << result.err;
  EXPECT_EQ(result.out, "");
}

// Writing X over the loaded module's file would end the process with SIGBUS,
// and over an input would destroy it: both are refused before anything is
// read or written, under the same name or another name of the same file.
TEST_F(SolveCommand, RefusesToWriteTheSolutionOverTheModuleOrAnInput) {
  // The test works on a copy, so a failed check can damage only the copy and not the built module
  // that other tests load.
  const std::filesystem::path module_copy = scratch.file("kestrun.module");
  std::filesystem::copy_file(KESTRUN_MODULE_PATH, module_copy);
  const std::string module_bytes = scratch.read("kestrun.module");
  const std::string a = file("A.txt", "2\n");
  const std::string b = file("B.txt", "3\n");
  const std::string c = file("C.txt", "10\n");
  // A hard link has its own path and is no symbolic link to resolve, so neither comparing names
  // nor resolving links would reveal that it is C; the file's identity must be compared.
  std::filesystem::create_hard_link(c, scratch.file("C-link.txt"));
  std::filesystem::create_symlink(module_copy, scratch.file("module-link"));
  // Covers identical names, a symbolic link and a hard link. The expected role follows the output
  // path in the message, so the user learns which file was about to be lost.
  const struct {
    const char* what;
    std::string output;
    const char* expected_role;
  } cases[] = {
      {"the module", module_copy.string(), "the module"},
      {"a symbolic link to the module", scratch.file("module-link").string(), "the module"},
      {"A", a, "the input A"},
      {"B under the same name", b, "the input B"},
      {"a hard link to C", scratch.file("C-link.txt").string(), "the input C"},
  };
  // Named c_case because `c` is already the path of C.
  for (const auto& c_case : cases) {
    SCOPED_TRACE(c_case.what);

    const command_run result = run({module_copy.string(), a, b, c, c_case.output});

    EXPECT_EQ(result.status, exit_host_error);
    EXPECT_EQ(result.err.rfind(
                  "kestrun-host: error: " + c_case.output + " is " + c_case.expected_role, 0),
              0u)
        << result.err;
    EXPECT_EQ(result.out, "");
    // Checked after each case, since a message alone would not show that the files were left
    // untouched.
    EXPECT_EQ(scratch.read("kestrun.module"), module_bytes);
    EXPECT_EQ(scratch.read("A.txt"), "2\n");
    EXPECT_EQ(scratch.read("B.txt"), "3\n");
    EXPECT_EQ(scratch.read("C.txt"), "10\n");
  }
}

TEST_F(SolveCommand, PrintsTheWarningBeforeTheErrorOfASingularEquation) {
  // A and -B are both 1e-300, so the module first warns of a singular equation and then finds X
  // too large. The warning must survive the error that ends the call, and come first.
  const command_run result = run(solve_arguments("1e-300\n", "-1e-300\n", "1\n"));

  EXPECT_EQ(result.status, exit_module_error);
  EXPECT_EQ(result.err,
            "kestrun-host: warning: A and -B have equal or very close eigenvalues: the equation "
            "is singular or nearly so, and the result solves a slightly perturbed equation. "
            "[kestrun:nearlySingular]\n"
            "kestrun-host: error: The solution is too large to represent in double precision. "
            "[kestrun:solutionTooLarge]\n");
  EXPECT_EQ(result.out, "");
}

// A stream whose every write fails, as standard output on a full device.
class failing_buffer : public std::streambuf {
 protected:
  // No put area is set, so each character written arrives here. Returning eof makes the ostream
  // set its badbit, which is how the command can notice the failure.
  int_type overflow(int_type) override { return traits_type::eof(); }
};

TEST_F(SolveCommand, EndsWithExitStatus2WhenTheSolutionCannotBeWritten) {
  // Declared before the stream that points to it, so that it outlives the stream.
  failing_buffer full_device;
  std::ostream out(&full_device);
  std::ostringstream err;

  // 2x + x·3 = 10 is solved without trouble, so only the printing fails, and that alone must turn
  // success into a host error.
  const int status = run_solve_command(solve_arguments("2\n", "3\n", "10\n"), out, err);

  EXPECT_EQ(status, exit_host_error);
  EXPECT_EQ(err.str(), "kestrun-host: error: cannot write the solution to standard output\n");
}

TEST_F(SolveCommand, HelpAndVersionEndWithExitStatus2WhenTheyCannotBeWritten) {
  for (const char* option : {"--help", "--version"}) {
    SCOPED_TRACE(option);
    // Made anew for each option, because the stream keeps its error state after the first failed
    // write.
    failing_buffer full_device;
    std::ostream out(&full_device);
    std::ostringstream err;

    const int status = run_solve_command(std::vector<std::string>{option}, out, err);

    EXPECT_EQ(status, exit_host_error);
    EXPECT_EQ(err.str(), "kestrun-host: error: cannot write to standard output\n");
  }
}

}  // namespace
}  // namespace kestrun::host
