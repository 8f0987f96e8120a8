// The program's command line, the choice of kernels and the xerbla_ report.
#include "blas2test/program.h"

#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "blas2test/driver.h"
#include "blas2test/file_units.h"
#include "blas2test/kernel_library.h"
#include "blas2test/xerbla_report.h"

namespace kestrun::blas2test {

namespace {

constexpr std::string_view usage = "usage: blas2test [--kernels PATH]";

// The --kernels path, or nothing without the option; a usage error sets `problem`.
std::optional<std::string> kernels_path(std::span<const char* const> arguments,
                                        std::string& problem) {
  constexpr std::string_view option = "--kernels";
  std::optional<std::string> path;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    if (argument == option && i + 1 < arguments.size() && !path) {
      path = arguments[++i];
    } else if (argument.starts_with("--kernels=") && !path) {
      path = std::string(argument.substr(option.size() + 1));
    } else {
      problem = argument == option ? "blas2test: --kernels needs the path of a library"
                                   : "blas2test: unexpected argument " + std::string(argument);
      return std::nullopt;
    }
  }
  if (path && path->empty()) {
    problem = "blas2test: --kernels needs the path of a library";
  }
  return path;
}

}  // namespace

int program_main(std::span<const char* const> arguments, std::istream& in, std::ostream& out,
                 std::ostream& err) {
  std::string problem;
  const std::optional<std::string> path = kernels_path(arguments, problem);
  if (!problem.empty()) {
    err << problem << "; " << usage << '\n';
    return 1;
  }
  file_units files(in, out);
  if (!path) {
    run_conformance_test(files, linked_kernels());
    return 0;
  }

  std::variant<kernel_library, std::string> loaded = kernel_library::load(*path);
  if (const std::string* failure = std::get_if<std::string>(&loaded)) {
    err << *failure << '\n';
    return 1;
  }
  clear_xerbla_reports();
  run_conformance_test(files, std::get<kernel_library>(loaded).kernels());
  for (const xerbla_report& report : xerbla_reports()) {
    out << xerbla_report_line(report) << '\n';
  }
  out.flush();
  return 0;
}

}  // namespace kestrun::blas2test
