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

constexpr std::string_view usage =
    "usage: blas2test [--kernels PATH] [--thorough] [--isolate[=SECONDS]] [--junit FILE]";

constexpr std::string_view help =
    "usage: blas2test [--kernels PATH] [--thorough] [--isolate[=SECONDS]] [--junit FILE]\n"
    "       blas2test --help | --version\n"
    "\n"
    "Conformance test of the sixteen single-precision Level 2 kernels. Prompts,\n"
    "then reads from standard input the name of the names file (first line) and\n"
    "its unit number (second line). The names file chooses the kernels and names\n"
    "the snapshot and summary files; the summary file receives one verdict line\n"
    "per kernel. Exit status 0 after every run, 1 for a usage error.\n"
    "\n"
    "  --kernels PATH  test the sixteen kernels of the shared library PATH instead\n"
    "                  of the linked ones\n"
    "  --thorough      after each kernel's fixed grid, a further grid (NaN and\n"
    "                  infinity where nothing may be read, TRANS = C, zero\n"
    "                  increments, every invalid argument alone, lower case)\n"
    "  --isolate[=SECONDS]  check each kernel in a child process: a crash or a\n"
    "                  kernel that has not returned after SECONDS (60) fails it\n"
    "  --junit FILE    also write a JUnit XML report to FILE\n"
    "  --help          print this text and exit\n"
    "  --version       print the version and exit\n"
    "\n"
    "More in blas2test(1).\n";

constexpr std::string_view version = "blas2test (kestrun) " KESTRUN_VERSION "\n";

struct command_line {
  std::optional<std::string> kernels_path;
  run_options options;
};

// The value of `--name VALUE` or `--name=VALUE` at arguments[i] (advancing i
// past VALUE), or nothing when arguments[i] is not that option.
std::optional<std::string> option_value(std::span<const char* const> arguments, std::size_t& i,
                                        std::string_view name, std::string& problem) {
  const std::string_view argument = arguments[i];
  if (argument == name) {
    if (i + 1 >= arguments.size()) {
      problem = "blas2test: " + std::string(name) + " needs a value";
      return std::string();
    }
    return std::string(arguments[++i]);
  }
  if (argument.starts_with(name) && argument.size() > name.size() && argument[name.size()] == '=') {
    return std::string(argument.substr(name.size() + 1));
  }
  return std::nullopt;
}

// A whole number of seconds from 1 to 86400.
std::optional<int> seconds_value(std::string_view text) {
  int value = 0;
  if (text.empty() || text.size() > 5) {
    return std::nullopt;
  }
  for (const char c : text) {
    if (c < '0' || c > '9') {
      return std::nullopt;
    }
    value = value * 10 + (c - '0');
  }
  if (value < 1 || value > 86400) {
    return std::nullopt;
  }
  return value;
}

// The command line; a usage error sets `problem`. Each option may be given once.
command_line parse_command_line(std::span<const char* const> arguments, std::string& problem) {
  command_line parsed;
  bool isolate_seen = false;
  for (std::size_t i = 0; i < arguments.size() && problem.empty(); ++i) {
    const std::string_view argument = arguments[i];
    if (std::optional<std::string> path = option_value(arguments, i, "--kernels", problem)) {
      if (parsed.kernels_path || path->empty()) {
        problem = "blas2test: --kernels needs the path of a library, once";
      }
      parsed.kernels_path = std::move(*path);
    } else if (std::optional<std::string> file = option_value(arguments, i, "--junit", problem)) {
      if (!parsed.options.junit_path.empty() || file->empty()) {
        problem = "blas2test: --junit needs the name of the report file, once";
      }
      parsed.options.junit_path = std::move(*file);
    } else if (argument == "--thorough" && !parsed.options.thorough) {
      parsed.options.thorough = true;
    } else if (argument == "--isolate" || argument.starts_with("--isolate=")) {
      const std::optional<int> seconds =
          argument == "--isolate" ? 60 : seconds_value(argument.substr(10));
      if (isolate_seen || !seconds) {
        problem = "blas2test: --isolate takes a whole number of seconds from 1 to 86400, once";
      }
      isolate_seen = true;
      parsed.options.isolate = true;
      parsed.options.seconds = seconds.value_or(60);
    } else {
      problem = "blas2test: unexpected argument " + std::string(argument);
    }
  }
  return parsed;
}

}  // namespace

int program_main(std::span<const char* const> arguments, std::istream& in, std::ostream& out,
                 std::ostream& err) {
  if (arguments.size() == 1 && (arguments[0] == std::string_view("--help") ||
                                arguments[0] == std::string_view("--version"))) {
    out << (arguments[0] == std::string_view("--help") ? help : version);
    out.flush();
    return 0;
  }
  std::string problem;
  const command_line parsed = parse_command_line(arguments, problem);
  if (!problem.empty()) {
    err << problem << "; " << usage << '\n';
    return 1;
  }
  const std::optional<std::string>& path = parsed.kernels_path;
  file_units files(in, out);
  if (!path) {
    run_conformance_test(files, linked_kernel_set(), parsed.options);
    return 0;
  }

  std::variant<kernel_library, std::string> loaded = kernel_library::load(*path);
  if (const std::string* failure = std::get_if<std::string>(&loaded)) {
    err << *failure << '\n';
    return 1;
  }
  clear_xerbla_reports();
  run_conformance_test(files, std::get<kernel_library>(loaded).kernels(), parsed.options);
  for (const xerbla_report& report : xerbla_reports()) {
    out << xerbla_report_line(report) << '\n';
  }
  out.flush();
  return 0;
}

}  // namespace kestrun::blas2test
