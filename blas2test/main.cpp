// The conformance test program blas2test: everything happens in program_main.
#include <csignal>
#include <iostream>
#include <span>

#include "blas2test/program.h"

int main(int argc, char** argv) {
  // Output into a closed pipe, and output beyond the file-size limit, fail as
  // writes (EPIPE, EFBIG), which end the run in order, instead of killing the
  // program.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  const std::span<const char* const> arguments(argv + (argc > 0 ? 1 : 0),
                                               static_cast<std::size_t>(argc > 0 ? argc - 1 : 0));
  return kestrun::blas2test::program_main(arguments, std::cin, std::cout, std::cerr);
}
