// The program's command line, the choice of kernels and the xerbla_ report.
#include "blas2test/program.h"

#include <getopt.h>

#include <algorithm>
#include <array>
#include <iostream>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "blas2test/driver.h"
#include "blas2test/file_units.h"
#include "blas2test/junit_report.h"
#include "blas2test/kernel_library.h"
#include "blas2test/run_guard.h"
#include "blas2test/xerbla_report.h"

namespace kestrun::blas2test {

namespace {

constexpr std::string_view usage =
    "usage: blas2test [--kernels PATH] [--thorough] [--isolate[=SECONDS]] [--junit FILE]"
    " [--exit-status]";

constexpr std::string_view help =
    "usage: blas2test [--kernels PATH] [--thorough] [--isolate[=SECONDS]] [--junit FILE]\n"
    "                 [--exit-status]\n"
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
    "                  infinity where nothing may be read, every option, ALPHA = 0,\n"
    "                  larger LDA, wide bands, zero increments, every invalid\n"
    "                  argument alone, lower case)\n"
    "  --isolate[=SECONDS]  check each names-file line in a child process: a crash,\n"
    "                  or a line that has not ended after SECONDS (60), fails it\n"
    "  --junit FILE    also write a JUnit XML report to FILE\n"
    "  --exit-status   end with status 0 when every tested kernel passed, 1 when a\n"
    "                  kernel failed, 2 when the run could not happen or ended early\n"
    "  --help          print this text and exit\n"
    "  --version       print the version and exit\n"
    "\n"
    "More in blas2test(1).\n";

constexpr std::string_view version = "blas2test (kestrun) " KESTRUN_VERSION "\n";

struct command_line {
  std::optional<std::string> kernels_path;
  run_options options;
  bool exit_status = false;
};

// A whole number of seconds from 1 to 86400, leading zeros allowed.
std::optional<int> seconds_value(std::string_view text) {
  if (text.empty()) {
    return std::nullopt;
  }
  long value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') {
      return std::nullopt;
    }
    value = std::min(value * 10 + (c - '0'), 86401L);
  }
  if (value < 1 || value > 86400) {
    return std::nullopt;
  }
  return static_cast<int>(value);
}

enum option_code : int {
  kernels_option = 1000,
  thorough_option,
  isolate_option,
  junit_option,
  exit_status_option,
  help_option,
  version_option,
};

constexpr std::array<option, 8> long_options{{
    {"kernels", required_argument, nullptr, kernels_option},
    {"thorough", no_argument, nullptr, thorough_option},
    {"isolate", optional_argument, nullptr, isolate_option},
    {"junit", required_argument, nullptr, junit_option},
    {"exit-status", no_argument, nullptr, exit_status_option},
    {"help", no_argument, nullptr, help_option},
    {"version", no_argument, nullptr, version_option},
    {nullptr, 0, nullptr, 0},
}};

// The command line, parsed as getopt_long parses it (unambiguous
// abbreviations, --name=VALUE or --name VALUE, "--" ending the options); a
// usage error sets `problem`: an unknown option, a missing value, a value that
// is itself an option, an option given twice, a time that is not a whole
// number of seconds from 1 to 86400, any argument that is not an option.
command_line parse_command_line(std::span<const char* const> arguments, std::string& problem) {
  command_line parsed;
  std::vector<std::string> storage{"blas2test"};
  storage.insert(storage.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& argument : storage) {
    argv.push_back(argument.data());
  }
  argv.push_back(nullptr);
  const int argc = static_cast<int>(storage.size());

  std::set<int> seen;
  const auto set_problem = [&problem](std::string text) {
    if (problem.empty()) {
      problem = "blas2test: " + std::move(text);
    }
  };
  optind = 0;  // a fresh scan: getopt_long keeps its state between calls
  opterr = 0;
  for (;;) {
    const int previous = optind;
    const int code = getopt_long(argc, argv.data(), "+:", long_options.data(), nullptr);
    if (code == -1) {
      break;
    }
    // The argument getopt_long looked at: for "--name VALUE" the one before VALUE.
    const std::string given = argv[static_cast<std::size_t>(std::max(previous, 1))];
    if (code == '?') {
      set_problem(optopt >= kernels_option ? given.substr(0, given.find('=')) + " takes no value"
                                           : "unknown option " + given);
      continue;
    }
    if (code == ':') {
      set_problem(given + " needs a value");
      continue;
    }
    const std::string name =
        "--" + std::string(long_options[static_cast<std::size_t>(code - kernels_option)].name);
    if (!seen.insert(code).second) {
      set_problem(name + " is given more than once");
      continue;
    }
    const std::string value = optarg != nullptr ? optarg : "";
    if (optarg != nullptr && (value.empty() || value.front() == '-')) {
      set_problem(name + " needs a value" +
                  (value.empty() ? std::string() : ", not the option " + value));
      continue;
    }
    switch (code) {
      case kernels_option:
        parsed.kernels_path = value;
        break;
      case junit_option:
        parsed.options.junit_path = value;
        break;
      case thorough_option:
        parsed.options.thorough = true;
        break;
      case isolate_option: {
        const std::optional<int> seconds = optarg == nullptr ? 60 : seconds_value(value);
        if (!seconds) {
          set_problem("--isolate takes a whole number of seconds from 1 to 86400");
        }
        parsed.options.isolate = true;
        parsed.options.seconds = seconds.value_or(60);
        break;
      }
      case exit_status_option:
        parsed.exit_status = true;
        break;
      default:
        break;
    }
  }
  for (int i = optind; i < argc; ++i) {
    set_problem("unexpected argument " + storage[static_cast<std::size_t>(i)]);
  }
  return parsed;
}

// Whether `argument` is `option` or an abbreviation of it ("--he"); no other
// option begins with the letters of --help or --version.
bool names_option(std::string_view argument, std::string_view option) {
  return argument.size() > 2 && option.starts_with(argument);
}

// Whether --help or --version is among the options (before any "--"): they
// win over everything else on the line, --help over --version.
std::optional<std::string_view> help_or_version(std::span<const char* const> arguments) {
  bool version_asked = false;
  for (const std::string_view argument : arguments) {
    if (argument == "--") {
      break;
    }
    if (names_option(argument, "--help")) {
      return help;
    }
    version_asked = version_asked || names_option(argument, "--version");
  }
  return version_asked ? std::optional<std::string_view>(version) : std::nullopt;
}

// The exit status of a run: 0 always, or with --exit-status its outcome, and
// then for a run that ended early one line on `err`.
int exit_status_of(const run_result& result, bool wanted, std::ostream& err) {
  if (!wanted) {
    return 0;
  }
  switch (result.how) {
    case run_result::outcome::passed:
      return 0;
    case run_result::outcome::kernel_failed:
      return 1;
    case run_result::outcome::ended_early:
      break;
  }
  err << "blas2test: the run ended early: " << result.reason << '\n';
  err.flush();
  return 2;
}

// The report may not replace the library under test, nor be anything but a
// regular file (a FIFO would hang the end of the run, a device take it).
std::optional<std::string> junit_problem(const file_units& files, const std::string& path,
                                         const std::string& library) {
  if (!files.regular_or_absent(path)) {
    return "blas2test: --junit " + path + ": not a regular file";
  }
  if (!library.empty() && files.same_file(path, library)) {
    return "blas2test: --junit " + path + ": the kernel library under test";
  }
  return std::nullopt;
}

}  // namespace

int program_main(std::span<const char* const> arguments, std::istream& in, std::ostream& out,
                 std::ostream& err) {
  if (const std::optional<std::string_view> text = help_or_version(arguments)) {
    out << *text;
    out.flush();
    return 0;
  }
  std::string problem;
  const command_line parsed = parse_command_line(arguments, problem);
  if (!problem.empty()) {
    err << problem << "; " << usage << '\n';
    return 1;
  }
  file_units files(in, out);
  const std::string& report = parsed.options.junit_path;
  if (!report.empty()) {
    if (const std::optional<std::string> refused =
            junit_problem(files, report, parsed.kernels_path.value_or(std::string()))) {
      err << *refused << '\n';
      return 1;
    }
  }
  // A library's constructor may end the program while it is loaded: an
  // earlier report of this program is marked as a run in progress first.
  // Any other file is left for the run's own checks of the files it names.
  if (!report.empty() && files.begins_with(report, junit_report_start())) {
    files.replace(report, junit_in_progress_xml());
  }
  guard_run(parsed.exit_status);
  const std::optional<std::string>& path = parsed.kernels_path;
  if (!path) {
    const run_result result = run_conformance_test(files, linked_kernel_set(), parsed.options);
    release_run();
    return exit_status_of(result, parsed.exit_status, err);
  }

  std::variant<kernel_library, std::string> loaded = kernel_library::load(*path);
  if (const std::string* failure = std::get_if<std::string>(&loaded)) {
    release_run();
    err << *failure << '\n';
    return 1;
  }
  const kernel_library& library = std::get<kernel_library>(loaded);
  if (!report.empty()) {
    if (const std::optional<std::string> refused =
            junit_problem(files, report, library.file_name())) {
      release_run();
      err << *refused << '\n';
      return 1;
    }
  }
  clear_xerbla_reports();
  const run_result result = run_conformance_test(files, library.kernels(), parsed.options);
  release_run();
  try {
    for (const xerbla_report& line : xerbla_reports()) {
      files.write_line(standard_output_unit, xerbla_report_line(line));
    }
  } catch (const write_failed&) {
    // Standard output is gone; the outcome below says the run ended early.
    return exit_status_of({run_result::outcome::ended_early, "STANDARD OUTPUT CANNOT BE WRITTEN."},
                          parsed.exit_status, err);
  }
  return exit_status_of(result, parsed.exit_status, err);
}

}  // namespace kestrun::blas2test
