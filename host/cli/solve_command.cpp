// The reference host's command: read the matrices, call the module, print and write X.
#include "host/cli/solve_command.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "host/api/loaded_module.h"
#include "host/api/module_errors.h"
#include "host/cli/matrix_text.h"
#include "host/cli/residual.h"

namespace kestrun::host {
namespace {

// Runs one solve from the command line and turns its outcome into text and an exit status. The
// entry point answers a lone help or version request and checks the argument count, then hands
// over to solve, whose failures come back as exceptions and are mapped to statuses there. Within
// solve the order matters: the output path is vetted before loading, and the result is checked
// before it is written or printed.
constexpr const char* usage = "usage: kestrun-host MODULE A.txt B.txt C.txt [X.txt]";

constexpr const char* help =
    "usage: kestrun-host MODULE A.txt B.txt C.txt [X.txt]\n"
    "       kestrun-host --help | --version\n"
    "\n"
    "Solves A*X + X*B = C through the kestrun module file MODULE (kestrun.mexa64\n"
    "or kestrun.mexglx), as a MATLAB-compatible host calls it. A.txt, B.txt and\n"
    "C.txt hold real matrices as text: whitespace-separated numbers, one row per\n"
    "line. Prints X and its relative residual; writes X to X.txt when given\n"
    "(never over MODULE or an input file). A MODULE without a slash is a file\n"
    "in the current directory. Exit status: 0 solved, 1 the module raised an\n"
    "error, 2 usage, file or loading error, or standard output not writable.\n"
    "\n"
    "  --help     print this text and exit\n"
    "  --version  print the version and exit\n"
    "\n"
    "More in kestrun-host(1).\n";

// Joined by literal concatenation, so KESTRUN_VERSION must expand to a string literal.
constexpr const char* version = "kestrun-host (kestrun) " KESTRUN_VERSION "\n";

// Rounds to 10 significant digits for reading, while the file written from the same matrix keeps
// 17. The widest finite value, such as -1.234567891e-300, fills the 17 columns exactly, and the
// leading blank still separates it from its neighbour.
void print_matrix(std::ostream& out, const host_array& matrix) {
  char value[32];
  for (std::size_t i = 0; i < matrix.rows(); ++i) {
    for (std::size_t j = 0; j < matrix.columns(); ++j) {
      std::snprintf(value, sizeof value, " %17.10g", matrix.at(i, j));
      out << value;
    }
    out << '\n';
  }
}

// The one m-by-m real double result the gateway must hand back.
const host_array& checked_solution(const call_result& outcome, std::size_t m) {
  // With one result requested, the count is 0 when the gateway left its table entry empty.
  if (outcome.results.size() != 1) {
    throw host_fault("the module handed back " + std::to_string(outcome.results.size()) +
                     " results instead of 1");
  }
  const host_array& x = outcome.results.front();
  // The test for two dimensions is needed because columns() multiplies the later ones: with m = 2,
  // a 2-by-1-by-2 array would otherwise pass as 2-by-2.
  if (!x.is_double() || x.complex || x.dimensions.size() != 2 || x.rows() != m ||
      x.columns() != m) {
    throw host_fault("the module's result is not a real " + std::to_string(m) + "-by-" +
                     std::to_string(m) + " double matrix");
  }
  // Refers into `outcome`, which must outlive its use.
  return x;
}

// Refuses an X.txt that is the module or one of the input files (the same
// file under any name): writing it would destroy an input, and truncating
// the loaded module's file ends the process (SIGBUS).
void refuse_output_over_an_input(std::span<const std::string> arguments) {
  // Exists only with five arguments, which the caller has checked.
  const std::string& output = arguments[4];
  constexpr const char* roles[] = {"the module", "the input A", "the input B", "the input C"};
  for (std::size_t k = 0; k < 4; ++k) {
    std::error_code unknown;
    // equivalent() returns false on an error, such as an output file that does not exist yet, so a
    // new file passes. The plain comparison still catches equal names in that case.
    if (output == arguments[k] || std::filesystem::equivalent(output, arguments[k], unknown)) {
      throw host_fault(output + " is " + roles[k] + " (" + arguments[k] +
                       "): refusing to write the solution over it");
    }
  }
}

void report_warnings(const std::vector<module_warning>& warnings, std::ostream& err) {
  for (const module_warning& warning : warnings) {
    err << "kestrun-host: warning: " << warning.text << " [" << warning.identifier << "]\n";
  }
}

int solve(std::span<const std::string> arguments, std::ostream& out, std::ostream& err) {
  if (arguments.size() == 5) {
    refuse_output_over_an_input(arguments);
  }
  const loaded_module module(arguments[0]);
  const std::array<host_array, 3> abc{read_matrix_file(arguments[1]),
                                      read_matrix_file(arguments[2]),
                                      read_matrix_file(arguments[3])};

  const call_result outcome = module.call(1, abc);

  // Reported before the result is checked, so the warnings appear even when that check throws.
  report_warnings(outcome.warnings, err);
  const host_array& x = checked_solution(outcome, abc[0].rows());
  if (arguments.size() == 5) {
    write_matrix_file(arguments[4], x);  // first, so that a failed write prints no solution
  }
  out << "X =\n";
  print_matrix(out, x);
  char residual[64];
  std::snprintf(residual, sizeof residual, "%.3e", relative_residual(abc[0], abc[1], abc[2], x));
  out << "relative residual ||A*X + X*B - C||_F / ((||A||_F + ||B||_F)*||X||_F + ||C||_F) = "
      << residual << '\n';
  // Flushing brings a failed write to light here, while it can still change the exit status;
  // X.txt, when given, has already been written.
  if (!out.flush()) {
    throw host_fault("cannot write the solution to standard output");
  }
  return exit_solved;
}

}  // namespace

int run_solve_command(std::span<const std::string> arguments, std::ostream& out,
                      std::ostream& err) {
  if (arguments.size() == 1 && (arguments[0] == "--help" || arguments[0] == "--version")) {
    out << (arguments[0] == "--help" ? help : version);
    if (!out.flush()) {
      err << "kestrun-host: error: cannot write to standard output\n";
      return exit_host_error;
    }
    return exit_solved;
  }
  // An empty MODULE stops here with the usage text, before the loader would refuse it with a
  // host_fault.
  if ((arguments.size() != 4 && arguments.size() != 5) || arguments[0].empty()) {
    err << usage << '\n';
    return exit_host_error;
  }
  try {
    return solve(arguments, out, err);
  } catch (const module_error& error) {
    // The throw left solve before its own report, so these warnings are printed once.
    report_warnings(error.earlier_warnings(), err);
    err << "kestrun-host: error: " << error.what() << " [" << error.identifier() << "]\n";
    return exit_module_error;
  } catch (const std::exception& error) {
    err << "kestrun-host: error: " << error.what() << '\n';
    return exit_host_error;
  }
}

}  // namespace kestrun::host
