// kestrun-host: solves A·X + X·B = C from text files through a kestrun module file.
#include <iostream>
#include <string>
#include <vector>

#include "host/cli/solve_command.h"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  return kestrun::host::run_solve_command(arguments, std::cout, std::cerr);
}
