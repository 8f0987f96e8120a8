// kestrun-host: solves A·X + X·B = C from text files through a kestrun module file.
#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "host/cli/solve_command.h"

int main(int argc, char** argv) {
  // A closed pipe on standard output is then a failed write, which the
  // command reports with exit status 2, rather than a silent death by SIGPIPE.
  std::signal(SIGPIPE, SIG_IGN);
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  return kestrun::host::run_solve_command(arguments, std::cout, std::cerr);
}
