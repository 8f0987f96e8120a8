// The test driver: start-up self-checks, control input, the names file, the
// dispatch of the sixteen lines to the five checkers, and the close-down.
#include "blas2test/driver.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "blas2test/checkers.h"
#include "blas2test/checkers/record_format.h"
#include "blas2test/control_input.h"
#include "blas2test/isolated_line.h"
#include "blas2test/junit_report.h"
#include "blas2test/messages.h"
#include "blas2test/test_data.h"

namespace kestrun::blas2test {

namespace {

constexpr int subprogram_count = 16;
constexpr int file_name_length = 128;

// The checker of each names-file line, in line order.
constexpr std::array<checker, subprogram_count> checker_of_line = {
    schck1, schck1,                                  // sgemv, sgbmv
    schck2, schck2, schck2,                          // ssymv, ssbmv, sspmv
    schck3, schck3, schck3, schck3, schck3, schck3,  // strmv ... stpsv
    schck4,                                          // sger
    schck5, schck5, schck5, schck5,                  // ssyr, sspr, ssyr2, sspr2
};

// The kernel of each names-file line, for the JUnit report.
constexpr std::array<const char*, subprogram_count> kernel_of_line = {
    "sgemv", "sgbmv", "ssymv", "ssbmv", "sspmv", "strmv", "stbmv", "stpmv",
    "strsv", "stbsv", "stpsv", "sger",  "ssyr",  "sspr",  "ssyr2", "sspr2",
};

using clock_type = std::chrono::steady_clock;

double seconds_since(clock_type::time_point start) {
  return std::chrono::duration<double>(clock_type::now() - start).count();
}

// The name of signal `number` ("SIGSEGV"), or nothing when it has none.
std::string signal_name(int number) {
  const char* abbreviation = sigabbrev_np(number);
  return abbreviation != nullptr ? std::string(" (SIG") + abbreviation + ")" : std::string();
}

// A subprogram name as the records print it, without its trailing blanks.
std::string printed_name(std::string_view name) {
  std::string printed = internal::name_field(name);
  printed.erase(printed.find_last_not_of(' ') + 1);
  return printed;
}

struct subprogram_entry {
  std::string name;
  int number = 0;
};

// Where the run stands: the unit table (names file, snapshot, summary),
// the three file names, the subprogram table and the stop-on-failure flag.
class conformance_run {
 public:
  conformance_run(file_units& files, const kernel_set& kernels, const run_options& options)
      : files_(files), kernels_(kernels), options_(options) {}

  run_result run() {
    try {
      run_steps();
    } catch (const write_failed& failure) {
      report_write_failure(failure.unit());
    } catch (const record_too_long& failure) {
      end_with(driver_diagnostic::record_too_long, failure.unit());
    }
    if (junit_wanted_) {
      write_junit_report();
    }
    run_result result;
    if (ended_early_) {
      result.how = run_result::outcome::ended_early;
      result.reason = *ended_early_;
    } else if (std::any_of(reports_.begin(), reports_.end(),
                           [](const line_report& line) { return line.tested && line.failed; })) {
      result.how = run_result::outcome::kernel_failed;
    }
    return result;
  }

 private:
  void run_steps() {
    if (!dot_products_agree()) {
      driver_message(message::dot_products_disagree);
      return;
    }
    const int bits = precision_bits();
    bits_ = bits;
    driver_message(message::prompt);
    if (!read_control_input() || !open_names_file() || !read_subprogram_table() ||
        !read_file_lines() || !open_summary_file()) {
      return;
    }
    begin_junit_report();
    checkers_started_ = true;
    run_started_ = clock_type::now();
    if (dispatch(bits)) {
      close_down();
    }
  }

  // The driver message step: messages go to the summary file once its unit is known.
  void driver_message(message which) {
    if (which != message::prompt) {
      note_early_end(std::string(message_text(which)));
    }
    if (summary_unit_ > 0) {
      files_.open(summary_unit_, summary_name_, file_status::unknown);
    }
    smessg(files_, summary_unit_, which);
  }

  void diagnose(driver_diagnostic diagnostic, int value) {
    const std::string text = diagnostic_text(diagnostic, value);
    note_early_end(text);
    files_.write_line(standard_output_unit, text);
  }

  // The first reason the run ends early is the one told.
  void note_early_end(std::string reason) {
    if (!ended_early_) {
      const std::size_t first = reason.find_first_not_of(' ');
      ended_early_ = first == std::string::npos ? reason : reason.substr(first);
    }
  }

  bool read_control_input() {
    const std::optional<std::string> first_line = files_.read_line(standard_input_unit);
    if (!first_line) {
      driver_message(message::input_ended);
      return false;
    }
    names_name_ = fixed_text(*first_line, 1, file_name_length);
    if (!file_units::pathable(names_name_)) {
      diagnose(driver_diagnostic::names_name_not_pathable, 0);
      return false;
    }
    for (;;) {
      const std::optional<std::string> line = files_.read_line(standard_input_unit);
      if (!line) {
        driver_message(message::input_ended);
        return false;
      }
      const std::optional<std::string_view> item = first_item(*line);
      if (!item) {
        continue;  // free form: the number may follow empty lines
      }
      const std::optional<int> unit = integer_item(*item);
      if (!unit) {
        diagnose(driver_diagnostic::unit_not_integer, 0);
        return false;
      }
      names_unit_ = *unit;
      return true;
    }
  }

  bool open_names_file() {
    if (!files_.open(names_unit_, names_name_, file_status::old_file)) {
      driver_message(message::names_file_missing);
      return false;
    }
    return true;
  }

  bool read_subprogram_table() {
    for (int k = 1; k <= subprogram_count; ++k) {
      const std::optional<std::string> line = files_.read_line(names_unit_);
      if (!line) {
        driver_message(message::names_file_short);
        return false;
      }
      const std::optional<int> number = fixed_integer(*line, 13, 15);
      if (!number) {
        diagnose(driver_diagnostic::number_not_integer, k);
        return false;
      }
      table_[k - 1] = {fixed_text(*line, 7, 12), *number};
    }
    return true;
  }

  // Lines 17 to 21: snapshot name and unit, summary name and unit, the flag.
  bool read_file_lines() {
    std::optional<std::string> line;
    const auto next_line = [&] {
      line = files_.read_line(names_unit_);
      if (!line) {
        driver_message(message::file_lines_short);
      }
      return line.has_value();
    };
    const auto read_unit = [&](int line_number, int& unit) {
      if (!next_line()) {
        return false;
      }
      const std::optional<int> value = fixed_integer(*line, 13, 15);
      if (!value) {
        diagnose(driver_diagnostic::unit_field_not_integer, line_number);
        return false;
      }
      unit = *value;
      return true;
    };

    if (!next_line()) {
      return false;
    }
    snapshot_name_ = fixed_text(*line, 7, 6 + file_name_length);
    if (!read_unit(18, snapshot_unit_) || !next_line()) {
      return false;
    }
    summary_name_ = fixed_text(*line, 7, 6 + file_name_length);
    if (!read_unit(20, summary_unit_) || !files_are_distinct() || !next_line()) {
      return false;
    }
    const std::optional<bool> flag = fixed_flag(*line, 15);
    if (!flag) {
      diagnose(driver_diagnostic::flag_not_logical, 21);
      return false;
    }
    stop_on_failure_ = *flag;
    return true;
  }

  // The snapshot step deletes its file and the summary file is written from
  // its start, so neither may be the names file, nor the snapshot file the
  // summary file. Checked as soon as the names are known, before any of the
  // files is written (message 5 may go to the summary file) or deleted.
  bool files_are_distinct() {
    const bool snapshot_used = snapshot_unit_ > 0;
    if (snapshot_used && !file_units::pathable(snapshot_name_)) {
      diagnose(driver_diagnostic::file_name_not_pathable, 17);
      return false;
    }
    if (!file_units::pathable(summary_name_)) {
      diagnose(driver_diagnostic::file_name_not_pathable, 19);
      return false;
    }
    // The snapshot step would close the summary file to recreate its own.
    if (snapshot_used && snapshot_unit_ == summary_unit_) {
      diagnose(driver_diagnostic::snapshot_unit_is_summary_unit, 18);
      return false;
    }
    if (snapshot_used && files_.same_file(snapshot_name_, names_name_)) {
      diagnose(driver_diagnostic::snapshot_is_names_file, 17);
      return false;
    }
    if (snapshot_used && files_.same_file(snapshot_name_, summary_name_)) {
      diagnose(driver_diagnostic::snapshot_is_summary_file, 17);
      return false;
    }
    if (files_.same_file(summary_name_, names_name_)) {
      diagnose(driver_diagnostic::summary_is_names_file, 19);
      return false;
    }
    return true;
  }

  // Opens the summary file, takes its lock, so that a second run in the same
  // files is refused before it writes or deletes anything, and empties it, so
  // that a run that dies leaves none of an earlier run's verdicts.
  bool open_summary_file() {
    if (!files_.open(summary_unit_, summary_name_, file_status::unknown)) {
      summary_unit_ = 0;
      driver_message(message::summary_not_opened);
      return false;
    }
    if (!files_.lock(summary_unit_)) {
      files_.close(summary_unit_, close_mode::keep);
      summary_unit_ = 0;
      diagnose(driver_diagnostic::summary_in_use, 0);
      return false;
    }
    if (!files_.empty(summary_unit_)) {
      throw write_failed(summary_unit_);
    }
    return true;
  }

  // Runs the sixteen lines; false when the run stopped at a failure.
  bool dispatch(int bits) {
    for (int k = 1; k <= subprogram_count; ++k) {
      const subprogram_entry& entry = table_[k - 1];
      // A number other than k or -k selects no kernel: line k is reported as not tested.
      const int number = entry.number == k || entry.number == -k ? entry.number : -k;
      if (run_line(k, number, bits) && stop_on_failure_) {
        return false;
      }
    }
    return true;
  }

  // Runs line k's checker, in a child process with --isolate, and notes what
  // the line came to for the report. Returns the failure flag.
  bool run_line(int k, int number, int bits) {
    const subprogram_entry& entry = table_[k - 1];
    line_report& report = reports_.emplace_back();
    report.kernel = kernel_of_line[k - 1];
    report.name = printed_name(entry.name);
    report.tested = number > 0;
    report.bits = bits;
    const clock_type::time_point start = clock_type::now();
    files_.set_line_sink(
        summary_unit_, [&report](std::string_view line) { (report.records += line) += '\n'; },
        true);
    const auto call_checker = [&] {
      checker_context context{files_, kernels_, options_.thorough};
      return checker_of_line[k - 1](
          context, {number, entry.name, bits, snapshot_name_, snapshot_unit_, summary_unit_});
    };
    try {
      if (options_.isolate && number > 0) {
        const isolated_outcome outcome =
            run_isolated(files_, summary_unit_, options_.seconds, call_checker);
        report.grade = outcome.grade;
        report.failed = outcome.failed;
        if (outcome.how != isolated_outcome::ending::returned) {
          report.failed = true;
          report_abnormal_end(number, entry.name, outcome);
        }
      } else {
        const checker_verdict verdict = call_checker();
        report.grade = verdict.grade;
        report.failed = verdict.failed;
      }
    } catch (const write_failed& failure) {
      files_.set_line_sink(summary_unit_, {}, true);
      report.seconds = seconds_since(start);
      report.error = diagnostic_text(driver_diagnostic::write_failed, failure.unit()).substr(1);
      throw;
    } catch (...) {
      files_.set_line_sink(summary_unit_, {}, true);
      report.seconds = seconds_since(start);
      throw;
    }
    files_.set_line_sink(summary_unit_, {}, true);
    report.seconds = seconds_since(start);
    return report.failed;
  }

  // The failed line of a line whose child did not return, and one line
  // saying how it ended.
  void report_abnormal_end(int number, std::string_view name, const isolated_outcome& outcome) {
    const std::string subprogram = internal::name_field(name);
    files_.write_line(summary_unit_,
                      internal::concatenate({" ", internal::integer_field(number, 2),
                                             " SUBPROGRAM ", subprogram, "  FAILED."}));
    std::string how;
    switch (outcome.how) {
      case isolated_outcome::ending::signalled:
        how = "ENDED THE CHECK WITH SIGNAL " + std::to_string(outcome.signal) +
              signal_name(outcome.signal) + ".";
        break;
      case isolated_outcome::ending::exited:
        how = "ENDED THE CHECK WITH EXIT STATUS " + std::to_string(outcome.status) + ".";
        break;
      case isolated_outcome::ending::timed_out:
        how = "HAD NOT RETURNED AFTER " + std::to_string(options_.seconds) +
              (options_.seconds == 1 ? " SECOND" : " SECONDS") + " AND WAS ENDED.";
        break;
      case isolated_outcome::ending::returned:
        break;
    }
    files_.write_line(summary_unit_, internal::concatenate({" SUBPROGRAM ", subprogram, " ", how}));
  }

  // Whether the report's file is one of the run's own files, which it would
  // replace.
  bool junit_is_own_file() const {
    const std::string& path = options_.junit_path;
    return files_.same_file(path, names_name_) || files_.same_file(path, summary_name_) ||
           (snapshot_unit_ > 0 && files_.same_file(path, snapshot_name_));
  }

  // Before any line is graded, the report's file is replaced by a report of
  // a run in progress (or, when that cannot be written, deleted), so that a
  // run that dies leaves no earlier run's report in place; a file of the run
  // is refused with a line on standard output.
  void begin_junit_report() {
    if (options_.junit_path.empty()) {
      return;
    }
    if (junit_is_own_file()) {
      note_early_end("THE JUNIT REPORT IS NOT WRITTEN: " + options_.junit_path +
                     " IS A FILE OF THE RUN.");
      tell_on_standard_output(" THE JUNIT REPORT IS NOT WRITTEN: " + options_.junit_path +
                              " IS A FILE OF THE RUN.");
      return;
    }
    junit_wanted_ = true;
    if (!files_.replace(options_.junit_path, junit_in_progress_xml())) {
      // No earlier report may stay in its place.
      files_.remove_regular(options_.junit_path);
      junit_wanted_ = false;
      tell_junit_write_failure();
    }
  }

  // The report of the run, in place of the report of a run in progress.
  void write_junit_report() {
    while (reports_.size() < subprogram_count) {
      line_report& line = reports_.emplace_back();
      line.kernel = kernel_of_line[reports_.size() - 1];
      line.name = printed_name(table_[reports_.size() - 1].name);
      line.tested = false;
      line.reached = false;
      line.bits = bits_;
    }
    if (!files_.replace(options_.junit_path, junit_xml(reports_, seconds_since(run_started_)))) {
      tell_junit_write_failure();
    }
  }

  void tell_junit_write_failure() {
    const std::string text = "THE JUNIT REPORT CANNOT BE WRITTEN TO " + options_.junit_path + ".";
    note_early_end(text);
    tell_on_standard_output(" " + text);
  }

  void tell_on_standard_output(const std::string& line) {
    try {
      files_.write_line(standard_output_unit, line);
    } catch (const write_failed&) {
      // Standard output is gone too; nothing more can be said.
    }
  }

  void close_down() {
    if (snapshot_unit_ > 0) {
      files_.open(snapshot_unit_, snapshot_name_, file_status::old_file);
      files_.close(snapshot_unit_, close_mode::remove);
    }
    if (summary_unit_ > 0) {
      files_.close(summary_unit_, close_mode::keep);
    }
  }

  // A record that cannot be written ends the run: the diagnostic goes to
  // standard output and, once the checkers have started, the snapshot and
  // summary files are closed down as at a normal end. When standard output
  // itself fails, nothing more is said.
  void report_write_failure(int unit) {
    if (unit == standard_output_unit) {
      note_early_end("STANDARD OUTPUT CANNOT BE WRITTEN.");
      end_with_close_down();
    } else {
      end_with(driver_diagnostic::write_failed, unit);
    }
  }

  // Ends the run with one of the driver's diagnostics on standard output.
  void end_with(driver_diagnostic diagnostic, int value) {
    note_early_end(diagnostic_text(diagnostic, value));
    try {
      diagnose(diagnostic, value);
    } catch (const write_failed&) {
      // Standard output is gone too; the close-down below still runs.
    }
    end_with_close_down();
  }

  void end_with_close_down() {
    if (checkers_started_) {
      close_down();
    }
  }

  file_units& files_;
  const kernel_set& kernels_;
  const run_options& options_;
  std::vector<line_report> reports_;
  clock_type::time_point run_started_;
  // The unit table: the names file's unit (from standard input), the
  // snapshot file's (line 18) and the summary file's (line 20).
  int names_unit_ = 0;
  int snapshot_unit_ = 0;
  int summary_unit_ = 0;
  std::string names_name_;
  std::string snapshot_name_;
  std::string summary_name_;
  std::array<subprogram_entry, subprogram_count> table_{};
  bool stop_on_failure_ = false;
  bool checkers_started_ = false;
  bool junit_wanted_ = false;
  int bits_ = 0;
  std::optional<std::string> ended_early_;
};

}  // namespace

std::string diagnostic_text(driver_diagnostic diagnostic, int value) {
  char line[96];
  // Diagnostics about one line of the names file: value is the line number.
  const auto about_names_line = [&](const char* problem) {
    std::snprintf(line, sizeof line, " LINE %2d OF THE NAMES FILE: %s", value, problem);
    return std::string(line);
  };
  switch (diagnostic) {
    case driver_diagnostic::unit_not_integer:
      return " THE UNIT NUMBER OF THE NAMES FILE IS NOT AN INTEGER.";
    case driver_diagnostic::number_not_integer:
      return about_names_line("THE SUBPROGRAM NUMBER IS NOT AN INTEGER.");
    case driver_diagnostic::unit_field_not_integer:
      return about_names_line("THE UNIT NUMBER IS NOT AN INTEGER.");
    case driver_diagnostic::flag_not_logical:
      return about_names_line("THE STOP-ON-FAILURE FLAG IS NEITHER T NOR F.");
    case driver_diagnostic::snapshot_is_names_file:
      return about_names_line("THE SNAP-SHOT FILE IS THE NAMES FILE.");
    case driver_diagnostic::snapshot_is_summary_file:
      return about_names_line("THE SNAP-SHOT FILE IS THE SUMMARY FILE.");
    case driver_diagnostic::summary_is_names_file:
      return about_names_line("THE SUMMARY FILE IS THE NAMES FILE.");
    case driver_diagnostic::names_name_not_pathable:
      return " THE NAME OF THE NAMES FILE HOLDS A NUL BYTE.";
    case driver_diagnostic::file_name_not_pathable:
      return about_names_line("THE FILE NAME HOLDS A NUL BYTE.");
    case driver_diagnostic::snapshot_unit_is_summary_unit:
      return about_names_line("THE SNAP-SHOT UNIT IS THE SUMMARY UNIT.");
    case driver_diagnostic::summary_in_use:
      return " THE SUMMARY FILE IS IN USE BY ANOTHER RUN.  THE RUN ENDS HERE.";
    case driver_diagnostic::write_failed:
      std::snprintf(line, sizeof line,
                    " A RECORD CANNOT BE WRITTEN ON UNIT %d.  THE RUN ENDS HERE.", value);
      return line;
    case driver_diagnostic::record_too_long:
      std::snprintf(line, sizeof line,
                    " A RECORD ON UNIT %d IS LONGER THAN %zu CHARACTERS.  THE RUN ENDS HERE.",
                    value, longest_record);
      return line;
  }
  return {};
}

int precision_bits() {
  const float zero = 0.0F;
  float f = 1.0F;
  int count = 0;
  for (;;) {
    volatile float t = f + 1.0F;
    const float d = sdiff(t, 1.0F);
    if (lse(&d, &zero, 1, 1, 1)) {
      return count;
    }
    ++count;
    f = f * 0.5F;
  }
}

bool dot_products_agree() {
  constexpr int count = 32;
  std::array<float, count> dot{};
  std::array<float, count> form{};
  for (int j = 1; j <= count; ++j) {
    volatile float sum = 0.0F;
    for (int i = 1; i <= j; ++i) {
      const volatile float x = static_cast<float>(i);
      const volatile float y = static_cast<float>(j - i + 1);
      sum = sum + x * y;
    }
    dot[j - 1] = sum;
    form[j - 1] = static_cast<float>(j * ((j + 1) * j) / 2 - (j + 1) * j * (j - 1) / 3);
  }
  return lse(dot.data(), form.data(), count, 1, count);
}

run_result run_conformance_test(file_units& files, const kernel_set& kernels,
                                const run_options& options) {
  return conformance_run(files, kernels, options).run();
}

}  // namespace kestrun::blas2test
