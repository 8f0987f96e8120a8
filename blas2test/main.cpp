// The conformance test program blas2test: everything happens in program_main.
#include <iostream>
#include <span>

#include "blas2test/program.h"

int main(int argc, char** argv) {
  const std::span<const char* const> arguments(argv + (argc > 0 ? 1 : 0),
                                               static_cast<std::size_t>(argc > 0 ? argc - 1 : 0));
  return kestrun::blas2test::program_main(arguments, std::cin, std::cout, std::cerr);
}
