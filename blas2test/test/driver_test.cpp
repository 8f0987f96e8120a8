// The test driver's paths: its messages on standard output or in the summary
// file, names files cut short, numbers it does not test, stop on failure,
// snapshot and summary files, and its own diagnostics.
#include "blas2test/driver.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "blas2test/file_units.h"
#include "blas2test/kernel_set.h"
#include "test_support/scratch_directory.h"

namespace kestrun::blas2test {
namespace {

constexpr std::array<const char*, 16> kernel_names = {
    "SGEMV", "SGBMV", "SSYMV", "SSBMV", "SSPMV", "STRMV", "STBMV", "STPMV",
    "STRSV", "STBSV", "STPSV", "SGER",  "SSYR",  "SSPR",  "SSYR2", "SSPR2",
};

const std::string prompt =
    " ENTER NAME AND UNIT NUMBER OF FILE CONTAINING NAMES OF SUBPROGRAMS AND \n"
    " SUMMARY FILES.  ONE ITEM PER LINE, PLEASE.\n"
    "\n";

// Only line 13 (SSYR, 72 cases) is tested: the fastest real run.
constexpr std::array<int, 16> only_ssyr = {-1, -2,  -3,  -4,  -5, -6,  -7,  -8,
                                           -9, -10, -11, -12, 13, -14, -15, -16};
constexpr std::array<int, 16> none_tested = {-1, -2,  -3,  -4,  -5,  -6,  -7,  -8,
                                             -9, -10, -11, -12, -13, -14, -15, -16};

struct names_file {
  std::array<int, 16> numbers = only_ssyr;
  std::string snapshot = "snapshot.txt";
  int snapshot_unit = 8;
  std::string summary = "summary.txt";
  int summary_unit = 9;
  std::string flag = "F";
  std::size_t lines = 21;

  std::string text() const {
    std::vector<std::string> all;
    char line[160];
    for (std::size_t k = 0; k < numbers.size(); ++k) {
      std::snprintf(line, sizeof line, "%3zu   %-6s%3d", k + 1, kernel_names[k], numbers[k]);
      all.emplace_back(line);
    }
    all.push_back("SNAP  " + snapshot);
    std::snprintf(line, sizeof line, "SNAP UNIT   %3d", snapshot_unit);
    all.emplace_back(line);
    all.push_back("SUMM  " + summary);
    std::snprintf(line, sizeof line, "SUMM UNIT   %3d", summary_unit);
    all.emplace_back(line);
    all.push_back("STOP ON FAIL  " + flag);
    std::string joined;
    for (std::size_t k = 0; k < lines && k < all.size(); ++k) {
      joined += all[k] + "\n";
    }
    return joined;
  }
};

std::string verdict(int line, std::string_view tail) {
  char text[96];
  std::snprintf(text, sizeof text, "%3d SUBPROGRAM %-6s  %s", line, kernel_names[line - 1],
                std::string(tail).c_str());
  return text;
}

std::string not_tested(int line) { return verdict(line, "NOT TESTED."); }

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) {
    lines.push_back(line);
  }
  return lines;
}

bool is_loss_grade_line(const std::string& line, int number) {
  const std::string start = verdict(number, "RECEIVED A LOSS GRADE OF ");
  return line.size() == 64 && line.starts_with(start) && line.ends_with(" OUT OF  24");
}

// sgemv with one fault: on every valid call the first element of y it
// writes is far off.
void sgemv_with_wrong_element(const char* trans, const int* m, const int* n, const float* alpha,
                              const float* a, const int* lda, const float* x, const int* incx,
                              const float* beta, float* y, const int* incy,
                              level2::fortran_length trans_len) {
  sgemv_(trans, m, n, alpha, a, lda, x, incx, beta, y, incy, trans_len);
  const bool valid = (*trans == 'N' || *trans == 'T') && *m > 0 && *n > 0;
  if (valid) {
    const int length = *trans == 'N' ? *m : *n;
    const int first = *incy > 0 ? 0 : (length - 1) * -*incy;
    y[first] += 1.0e9F;
  }
}

class Driver : public ::testing::Test {
 protected:
  // Runs the driver with `input` on standard input in the scratch directory.
  void run(const std::string& input, const kernel_set& kernels = linked_kernels()) {
    std::istringstream in(input);
    file_units files(in, output_, scratch_.path());
    run_conformance_test(files, kernels);
  }
  void run_names(const names_file& names, const kernel_set& kernels = linked_kernels()) {
    scratch_.write("names.txt", names.text());
    run("names.txt\n7\n", kernels);
  }
  bool exists(std::string_view name) const { return std::filesystem::exists(scratch_.file(name)); }
  std::vector<std::string> summary() const { return lines_of(scratch_.read("summary.txt")); }

  std::ostringstream output_;
  test_support::scratch_directory scratch_;
};

TEST(StartUp, ArithmeticPassesItsSelfChecks) {
  EXPECT_TRUE(dot_products_agree());
  EXPECT_EQ(precision_bits(), 24);
}

TEST_F(Driver, AllNumbersNegativeGiveSixteenNotTestedLines) {
  names_file names;
  names.numbers = none_tested;

  run_names(names);

  std::vector<std::string> expected;
  for (int k = 1; k <= 16; ++k) {
    expected.push_back(not_tested(k));
  }
  EXPECT_EQ(summary(), expected);
  EXPECT_EQ(output_.str(), prompt);
  EXPECT_FALSE(exists("snapshot.txt"));
}

TEST_F(Driver, NumberOtherThanItsLineIsReportedAsNotTested) {
  names_file names;
  names.numbers = none_tested;
  names.numbers[0] = 2;    // a valid number of another line
  names.numbers[2] = 0;    // blank-equivalent
  names.numbers[4] = 99;   // no kernel at all
  names.numbers[11] = 12;  // sger stays tested
  names.numbers[15] = -1;  // negative number of another line

  run_names(names);

  const std::vector<std::string> lines = summary();
  ASSERT_EQ(lines.size(), 16U);
  for (int k = 1; k <= 16; ++k) {
    SCOPED_TRACE(k);
    if (k == 12) {
      EXPECT_TRUE(is_loss_grade_line(lines[11], 12)) << lines[11];
    } else {
      EXPECT_EQ(lines[k - 1], not_tested(k));
    }
  }
}

TEST_F(Driver, ShortNamesFilesEndWithMessageFourOrFive) {
  names_file fifteen;
  fifteen.lines = 15;

  run_names(fifteen);

  EXPECT_EQ(output_.str(),
            prompt +
                " ABNORMAL OR EARLY END-OF-FILE WHILE READING NAMES OF SUBPROGRAMS FROM \n"
                " THE ABOVE FILE NAME.\n\n");
  EXPECT_FALSE(exists("summary.txt"));

  for (const std::size_t lines : {16U, 17U, 18U, 19U}) {
    SCOPED_TRACE(lines);
    output_.str("");
    names_file short_file;
    short_file.lines = lines;

    run_names(short_file);

    EXPECT_EQ(output_.str(),
              prompt +
                  " ABNORNAL OR EARLY END-OF-FILE WHILE READING NAMES OF FILES FOR SUMMARY \n"
                  " OUTPUT.\n\n");
    EXPECT_FALSE(exists("summary.txt"));
  }
}

TEST_F(Driver, NamesFileOfTwentyLinesPutsMessageFiveInTheSummaryFile) {
  names_file names;
  names.lines = 20;

  run_names(names);

  EXPECT_EQ(output_.str(), prompt);
  EXPECT_EQ(scratch_.read("summary.txt"),
            " ABNORNAL OR EARLY END-OF-FILE WHILE READING NAMES OF FILES FOR SUMMARY \n"
            " OUTPUT.\n");
}

TEST_F(Driver, StandardInputEndingEarlyGivesMessageTwo) {
  const std::string message_2 =
      " ABNORMAL OR EARLY END-OF-FILE WHILE READING NAME OF FILE THAT CONTAINS \n"
      " THE NAMES OF THE SUBPROGRAMS AND THE SUMMARY FILES.\n\n";
  for (const char* input : {"", "names.txt\n", "names.txt\n\n   \n"}) {
    SCOPED_TRACE(input);
    output_.str("");

    run(input);

    EXPECT_EQ(output_.str(), prompt + message_2);
  }
}

TEST_F(Driver, MissingNamesFileGivesMessageThree) {
  const std::string message_3 =
      " THE ABOVE FILE NAME MUST BE PRESENT ON THE SYSTEM.  IT IS NOT.  THIS \n"
      " FILE CONTAINS THE NAMES OF THE SUBPROGRAMS AND THE SUMMARY FILES.\n\n";
  scratch_.write("names.txt", names_file{}.text());
  // A missing file, a unit that cannot be used, and standard input's unit.
  for (const char* input : {"absent.txt\n7\n", "names.txt\n0\n", "names.txt\n5\n"}) {
    SCOPED_TRACE(input);
    output_.str("");

    run(input);

    EXPECT_EQ(output_.str(), prompt + message_3);
  }
}

TEST_F(Driver, SummaryFileThatCannotBeOpenedGivesMessageEight) {
  const std::string message_8 =
      " THE SUMMARY FILE OF ACTIVE TESTS CANNOT BE OPENED WITH 'UNKOWN' STATUS. \n"
      " THIS FILE SHOULD NOT BE PRESENT ON THE SYSTEM.\n\n";
  std::filesystem::create_directory(scratch_.file("a_directory"));
  struct summary_case {
    const char* name;
    int unit;
  };
  for (const summary_case c : {summary_case{"summary.txt", 0}, summary_case{"summary.txt", -9},
                               summary_case{"summary.txt", 100}, summary_case{"summary.txt", 6},
                               summary_case{"a_directory", 9}, summary_case{"", 9}}) {
    SCOPED_TRACE(::testing::Message() << c.name << " on unit " << c.unit);
    output_.str("");
    names_file names;
    names.summary = c.name;
    names.summary_unit = c.unit;

    run_names(names);

    EXPECT_EQ(output_.str(), prompt + message_8);
    EXPECT_FALSE(exists("summary.txt"));
  }
}

TEST_F(Driver, UnitNumberIsReadInFreeForm) {
  scratch_.write("names.txt", names_file{.numbers = none_tested}.text());

  run("names.txt   \n\n   7   \n");

  EXPECT_EQ(summary().size(), 16U);
}

TEST_F(Driver, UnreadableFieldsEndTheRunWithOneDiagnosticLine) {
  struct field_case {
    const char* what;
    std::string names;
    std::string input;
    std::string diagnostic;
  };
  names_file base;
  std::string bad_number = base.text();
  bad_number.replace(bad_number.find("  3   SSYMV  -3"), 15, "  3   SSYMV  x3");
  std::string bad_snapshot_unit = base.text();
  bad_snapshot_unit.replace(bad_snapshot_unit.find("SNAP UNIT     8"), 15, "SNAP UNIT    8.");
  std::string bad_summary_unit = base.text();
  bad_summary_unit.replace(bad_summary_unit.find("SUMM UNIT     9"), 15, "SUMM UNIT   nine");
  names_file bad_flag;
  bad_flag.flag = "Y";
  names_file blank_flag;
  blank_flag.flag = "";

  const field_case cases[] = {
      {"unit", base.text(), "names.txt\nseven\n",
       " THE UNIT NUMBER OF THE NAMES FILE IS NOT AN INTEGER."},
      {"number", bad_number, "names.txt\n7\n",
       " LINE  3 OF THE NAMES FILE: THE SUBPROGRAM NUMBER IS NOT AN INTEGER."},
      {"snapshot unit", bad_snapshot_unit, "names.txt\n7\n",
       " LINE 18 OF THE NAMES FILE: THE UNIT NUMBER IS NOT AN INTEGER."},
      {"summary unit", bad_summary_unit, "names.txt\n7\n",
       " LINE 20 OF THE NAMES FILE: THE UNIT NUMBER IS NOT AN INTEGER."},
      {"flag", bad_flag.text(), "names.txt\n7\n",
       " LINE 21 OF THE NAMES FILE: THE STOP-ON-FAILURE FLAG IS NEITHER T NOR F."},
      {"blank flag", blank_flag.text(), "names.txt\n7\n",
       " LINE 21 OF THE NAMES FILE: THE STOP-ON-FAILURE FLAG IS NEITHER T NOR F."},
  };
  for (const field_case& c : cases) {
    SCOPED_TRACE(c.what);
    output_.str("");
    scratch_.write("names.txt", c.names);

    run(c.input);

    EXPECT_EQ(output_.str(), prompt + c.diagnostic + "\n");
    EXPECT_LE(c.diagnostic.size(), 73U);
    EXPECT_FALSE(exists("summary.txt"));
    EXPECT_FALSE(exists("snapshot.txt"));
  }
}

TEST_F(Driver, ExistingLongerSummaryFileIsReplaced) {
  scratch_.write("summary.txt", std::string(5000, 'x') + "\nold line\n");
  names_file names;
  names.numbers = none_tested;

  run_names(names);

  const std::vector<std::string> lines = summary();
  ASSERT_EQ(lines.size(), 16U);
  EXPECT_EQ(lines.front(), not_tested(1));
  EXPECT_EQ(lines.back(), not_tested(16));
}

TEST_F(Driver, StopOnFailureEndsTheRunAtTheFirstFailingKernel) {
  kernel_set faulty = linked_kernels();
  faulty.sgemv = sgemv_with_wrong_element;
  names_file names;
  names.numbers = only_ssyr;
  names.numbers[0] = 1;
  names.flag = "t";

  run_names(names, faulty);

  const std::vector<std::string> lines = summary();
  ASSERT_FALSE(lines.empty());
  EXPECT_TRUE(lines.back().starts_with(verdict(1, "RECEIVED A LOSS GRADE OF 24.00 OUT OF  24")))
      << lines.back();
  for (const std::string& line : lines) {
    EXPECT_FALSE(line.find("SUBPROGRAM SGBMV") != std::string::npos) << line;
  }
  // The snapshot file stays and describes the failing case.
  ASSERT_TRUE(exists("snapshot.txt"));
  const std::vector<std::string> snapshot = lines_of(scratch_.read("snapshot.txt"));
  ASSERT_FALSE(snapshot.empty());
  EXPECT_EQ(snapshot.front(), " IN SUBPROGRAM SGEMV ");
  EXPECT_EQ(output_.str(), prompt);
}

TEST_F(Driver, WithoutStopOnFailureEveryLineGetsItsVerdict) {
  kernel_set faulty = linked_kernels();
  faulty.sgemv = sgemv_with_wrong_element;
  names_file names;
  names.numbers = only_ssyr;
  names.numbers[0] = 1;
  names.flag = "F";

  run_names(names, faulty);

  const std::vector<std::string> lines = summary();
  ASSERT_EQ(lines.size(), 16U);
  EXPECT_EQ(lines[0], verdict(1, "RECEIVED A LOSS GRADE OF 24.00 OUT OF  24"));
  EXPECT_TRUE(is_loss_grade_line(lines[12], 13)) << lines[12];
  EXPECT_EQ(lines[1], not_tested(2));
  EXPECT_FALSE(exists("snapshot.txt"));
}

TEST_F(Driver, SnapshotUnitOfZeroOrLessWritesNoSnapshot) {
  for (const int unit : {0, -8}) {
    SCOPED_TRACE(unit);
    names_file names;
    names.snapshot_unit = unit;
    scratch_.write("snapshot.txt", "left by someone\n");

    run_names(names);

    const std::vector<std::string> lines = summary();
    ASSERT_EQ(lines.size(), 16U);
    EXPECT_TRUE(is_loss_grade_line(lines[12], 13)) << lines[12];
    // Neither a checker nor the close-down touched the file.
    EXPECT_EQ(scratch_.read("snapshot.txt"), "left by someone\n");
  }
}

TEST_F(Driver, SnapshotFileThatCannotBeCreatedFailsTheKernelWithMessageSeven) {
  names_file names;
  names.snapshot = "no_such_directory/snapshot.txt";

  run_names(names);

  EXPECT_EQ(output_.str(),
            prompt +
                " THE SNAP-SHOT FILE OF ACTIVE TESTS CANNOT BE OPENED WITH 'NEW' STATUS \n"
                " OR IT CANNOT BE DELETED.  THIS FILE SHOULD NOT BE PRESENT ON THE \n"
                " SYSTEM.\n\n");
  const std::vector<std::string> lines = summary();
  ASSERT_EQ(lines.size(), 16U);
  EXPECT_EQ(lines[12], verdict(13, "FAILED."));
}

TEST_F(Driver, FailedWriteOnTheSummaryFileEndsTheRunWithADiagnostic) {
  if (!std::filesystem::exists("/dev/full")) {
    GTEST_SKIP() << "no /dev/full";
  }
  names_file names;
  names.summary = "/dev/full";

  run_names(names);

  EXPECT_EQ(output_.str(), prompt + " A RECORD CANNOT BE WRITTEN ON UNIT 9.  THE RUN ENDS HERE.\n");
  EXPECT_FALSE(exists("snapshot.txt"));
}

TEST_F(Driver, SnapshotOnTheSummaryUnitEndsTheRunWithADiagnostic) {
  names_file names;
  names.snapshot_unit = 9;

  run_names(names);

  // The first snapshot step takes unit 9 from the summary file.
  EXPECT_EQ(output_.str(), prompt + " A RECORD CANNOT BE WRITTEN ON UNIT 9.  THE RUN ENDS HERE.\n");
  EXPECT_FALSE(exists("snapshot.txt"));
}

}  // namespace
}  // namespace kestrun::blas2test
