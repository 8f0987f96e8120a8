// The reference host's command: solve A·X + X·B = C from text files through a module.
#ifndef KESTRUN_HOST_CLI_SOLVE_COMMAND_H
#define KESTRUN_HOST_CLI_SOLVE_COMMAND_H

#include <ostream>
#include <span>
#include <string>

namespace kestrun::host {

// Exit statuses of run_solve_command.
inline constexpr int exit_solved = 0;
inline constexpr int exit_module_error = 1;  // the module raised an error (its text is printed)
inline constexpr int exit_host_error = 2;    // usage, unreadable files, loading, host faults

// `arguments` are the command line without the program name:
// MODULE A.txt B.txt C.txt [X.txt]. An empty MODULE is a usage error; an
// X.txt that is MODULE or an input file (by name or as the same file) is
// refused before anything is read or written. Loads MODULE (see
// loaded_module: a name without a slash is a file in the current directory),
// reads the three matrices
// (see read_matrix_text), calls the module's gateway with one requested
// result, prints X and its relative residual (see relative_residual) to
// `out` and, when X.txt is given, writes X there (see write_matrix_text).
// The module's warnings go to `err` as "kestrun-host: warning: TEXT", also
// those raised before an error; any error goes to `err` as
// "kestrun-host: error: TEXT" and nothing is written. A lone --help or
// --version prints the usage text or "kestrun-host (kestrun) VERSION" to
// `out` and returns exit_solved, or exit_host_error when `out` cannot be
// written.
int run_solve_command(std::span<const std::string> arguments, std::ostream& out, std::ostream& err);

}  // namespace kestrun::host

#endif  // KESTRUN_HOST_CLI_SOLVE_COMMAND_H
