// The test driver: start-up self-checks, control input, the names file, the
// dispatch of the sixteen lines to the five checkers, and the close-down.
#include "blas2test/driver.h"

#include <array>
#include <cstdio>
#include <string>

#include "blas2test/checkers.h"
#include "blas2test/control_input.h"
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

struct subprogram_entry {
  std::string name;
  int number = 0;
};

// Where the run stands: the unit table nunit (names file, snapshot, summary),
// the three file names, the subprogram table and the stop-on-failure flag.
class conformance_run {
 public:
  conformance_run(file_units& files, const kernel_set& kernels)
      : files_(files), kernels_(kernels) {}

  void run() {
    try {
      run_steps();
    } catch (const write_failed& failure) {
      report_write_failure(failure.unit());
    }
  }

 private:
  void run_steps() {
    if (!dot_products_agree()) {
      driver_message(1);
      return;
    }
    const int bits = precision_bits();
    driver_message(6);
    if (!read_control_input() || !open_names_file() || !read_subprogram_table() ||
        !read_file_lines() || !open_summary_file()) {
      return;
    }
    checkers_started_ = true;
    if (dispatch(bits)) {
      close_down();
    }
  }

  // The driver message step: messages go to the summary file once its unit is known.
  void driver_message(int number) {
    if (nunit_[2] > 0) {
      int ignored = 0;
      sopen(files_, nunit_[2], summary_name_, 3, ignored);
    }
    smessg(files_, nunit_, 3, number);
  }

  void diagnose(driver_diagnostic diagnostic, int value) {
    files_.write_line(standard_output_unit, diagnostic_text(diagnostic, value));
  }

  bool read_control_input() {
    const std::optional<std::string> first_line = files_.read_line(standard_input_unit);
    if (!first_line) {
      driver_message(2);
      return false;
    }
    names_name_ = fixed_text(*first_line, 1, file_name_length);
    for (;;) {
      const std::optional<std::string> line = files_.read_line(standard_input_unit);
      if (!line) {
        driver_message(2);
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
      nunit_[0] = *unit;
      return true;
    }
  }

  bool open_names_file() {
    int error = 0;
    sopen(files_, nunit_[0], names_name_, 1, error);
    if (error != 0) {
      driver_message(3);
      return false;
    }
    return true;
  }

  bool read_subprogram_table() {
    for (int k = 1; k <= subprogram_count; ++k) {
      const std::optional<std::string> line = files_.read_line(nunit_[0]);
      if (!line) {
        driver_message(4);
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
      line = files_.read_line(nunit_[0]);
      if (!line) {
        driver_message(5);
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
    if (!read_unit(18, nunit_[1]) || !next_line()) {
      return false;
    }
    summary_name_ = fixed_text(*line, 7, 6 + file_name_length);
    if (!read_unit(20, nunit_[2]) || !next_line()) {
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

  bool open_summary_file() {
    int error = 0;
    sopen(files_, nunit_[2], summary_name_, 3, error);
    if (error != 0) {
      nunit_[2] = 0;
      driver_message(8);
      return false;
    }
    return true;
  }

  // Runs the sixteen lines; false when the run stopped at a failure.
  bool dispatch(int bits) {
    checker_context context{files_, kernels_};
    for (int k = 1; k <= subprogram_count; ++k) {
      const subprogram_entry& entry = table_[k - 1];
      // A number other than k or -k selects no kernel: line k is reported as not tested.
      const int number = entry.number == k || entry.number == -k ? entry.number : -k;
      float grade = 0.0F;
      bool failed = false;
      checker_of_line[k - 1](context, number, entry.name, bits, snapshot_name_,
                             {nunit_[1], nunit_[2]}, grade, failed);
      if (failed && stop_on_failure_) {
        return false;
      }
    }
    return true;
  }

  void close_down() {
    if (nunit_[1] > 0) {
      int ignored = 0;
      sopen(files_, nunit_[1], snapshot_name_, 1, ignored);
      files_.close(nunit_[1], close_mode::remove);
    }
    if (nunit_[2] > 0) {
      files_.close(nunit_[2], close_mode::keep);
    }
  }

  // A record that cannot be written ends the run: the diagnostic goes to
  // standard output and, once the checkers have started, the snapshot and
  // summary files are closed down as at a normal end. When standard output
  // itself fails, nothing more is said.
  void report_write_failure(int unit) {
    try {
      if (unit != standard_output_unit) {
        diagnose(driver_diagnostic::write_failed, unit);
      }
    } catch (const write_failed&) {
      // Standard output is gone too; the close-down below still runs.
    }
    if (checkers_started_) {
      close_down();
    }
  }

  file_units& files_;
  const kernel_set& kernels_;
  std::array<int, 3> nunit_{};
  std::string names_name_;
  std::string snapshot_name_;
  std::string summary_name_;
  std::array<subprogram_entry, subprogram_count> table_{};
  bool stop_on_failure_ = false;
  bool checkers_started_ = false;
};

}  // namespace

std::string diagnostic_text(driver_diagnostic diagnostic, int value) {
  char line[96];
  switch (diagnostic) {
    case driver_diagnostic::unit_not_integer:
      return " THE UNIT NUMBER OF THE NAMES FILE IS NOT AN INTEGER.";
    case driver_diagnostic::number_not_integer:
      std::snprintf(line, sizeof line,
                    " LINE %2d OF THE NAMES FILE: THE SUBPROGRAM NUMBER IS NOT AN INTEGER.", value);
      return line;
    case driver_diagnostic::unit_field_not_integer:
      std::snprintf(line, sizeof line,
                    " LINE %2d OF THE NAMES FILE: THE UNIT NUMBER IS NOT AN INTEGER.", value);
      return line;
    case driver_diagnostic::flag_not_logical:
      std::snprintf(line, sizeof line,
                    " LINE %2d OF THE NAMES FILE: THE STOP-ON-FAILURE FLAG IS NEITHER T NOR F.",
                    value);
      return line;
    case driver_diagnostic::write_failed:
      std::snprintf(line, sizeof line,
                    " A RECORD CANNOT BE WRITTEN ON UNIT %d.  THE RUN ENDS HERE.", value);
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

void run_conformance_test(file_units& files, const kernel_set& kernels) {
  conformance_run(files, kernels).run();
}

}  // namespace kestrun::blas2test
