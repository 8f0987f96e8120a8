// The test driver's paths: its messages on standard output or in the summary
// file, names files cut short, numbers it does not test, stop on failure,
// snapshot and summary files, files that name each other, overlong records,
// and its own diagnostics.
#include "blas2test/driver.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "blas2test/file_units.h"
#include "blas2test/kernel_set.h"
#include "test_support/scratch_directory.h"
#include "test_support/text_lines.h"

namespace kestrun::blas2test {
namespace {

using test_support::lines_of;

// Runs the whole driver in a scratch directory and checks what it leaves behind: the text on
// standard output, the lines of the summary file, and which files exist or have changed. Most
// tests fill in a names_file, whose text() becomes names.txt, and feed the driver the records
// "names.txt" and "7". The output stream and the directory last for one test, so a loop over cases
// clears output_ before each run. Expected output is put together from prompt, the message
// constants and verdict(), and is mostly compared exactly, spelling and blanks included.
constexpr std::array<const char*, 16> kernel_names = {
    "SGEMV", "SGBMV", "SSYMV", "SSBMV", "SSPMV", "STRMV", "STBMV", "STPMV",
    "STRSV", "STBSV", "STPSV", "SGER",  "SSYR",  "SSPR",  "SSYR2", "SSPR2",
};

const std::string prompt =
    " ENTER NAME AND UNIT NUMBER OF FILE CONTAINING NAMES OF SUBPROGRAMS AND \n"
    " SUMMARY FILES.  ONE ITEM PER LINE, PLEASE.\n"
    "\n";
// Unlike the text of most other messages below, this one ends without a blank line, because it
// appears in two forms: as it stands in the summary file, and with one more "\n" on standard
// output.
const std::string message_5 =
    " ABNORNAL OR EARLY END-OF-FILE WHILE READING NAMES OF FILES FOR SUMMARY \n"
    " OUTPUT.\n";
const std::string message_7 =
    " THE SNAP-SHOT FILE OF ACTIVE TESTS CANNOT BE OPENED WITH 'NEW' STATUS \n"
    " OR IT CANNOT BE DELETED.  THIS FILE SHOULD NOT BE PRESENT ON THE \n"
    " SYSTEM.\n";

// Only line 13 (SSYR, 72 cases) is tested: the fastest real run.
constexpr std::array<int, 16> only_ssyr = {-1, -2,  -3,  -4,  -5, -6,  -7,  -8,
                                           -9, -10, -11, -12, 13, -14, -15, -16};
// For tests about file handling alone: no kernel is run, yet the summary file still gets its
// sixteen lines.
constexpr std::array<int, 16> none_tested = {-1, -2,  -3,  -4,  -5,  -6,  -7,  -8,
                                             -9, -10, -11, -12, -13, -14, -15, -16};

struct names_file {
  std::array<int, 16> numbers = only_ssyr;
  std::string snapshot = "snapshot.txt";
  int snapshot_unit = 8;
  std::string summary = "summary.txt";
  int summary_unit = 9;
  std::string flag = "F";
  // How many lines text() keeps: 21 is the whole file, 20 leaves out the flag, and 15 ends inside
  // the list of subprograms.
  std::size_t lines = 21;

  std::string text() const {
    std::vector<std::string> all;
    char line[160];
    for (std::size_t k = 0; k < numbers.size(); ++k) {
      // The widths put the name in columns 7 to 12 and the number in columns 13 to 15. For k = 12
      // the line is " 13   SSYR   13".
      std::snprintf(line, sizeof line, "%3zu   %-6s%3d", k + 1, kernel_names[k], numbers[k]);
      all.emplace_back(line);
    }
    all.push_back("SNAP  " + snapshot);
    std::snprintf(line, sizeof line, "SNAP UNIT   %3d", snapshot_unit);
    all.emplace_back(line);
    all.push_back("SUMM  " + summary);
    std::snprintf(line, sizeof line, "SUMM UNIT   %3d", summary_unit);
    all.emplace_back(line);
    // The labels are as wide as the columns before their fields: 6 characters before a file name,
    // 12 before a unit in columns 13 to 15, and 14 here, so that the flag falls in column 15.
    all.push_back("STOP ON FAIL  " + flag);
    std::string joined;
    for (std::size_t k = 0; k < lines && k < all.size(); ++k) {
      joined += all[k] + "\n";
    }
    return joined;
  }
};

// `line` counts from 1, as in the names file. The name is padded to six characters and two blanks
// follow, so verdict(13, "NOT TESTED.") gives " 13 SUBPROGRAM SSYR    NOT TESTED.".
std::string verdict(int line, std::string_view tail) {
  char text[96];
  std::snprintf(text, sizeof text, "%3d SUBPROGRAM %-6s  %s", line, kernel_names[line - 1],
                std::string(tail).c_str());
  return text;
}

std::string not_tested(int line) { return verdict(line, "NOT TESTED."); }

// Checks the form of the line and leaves the grade itself open: the start takes 48 characters and
// the end 11, so a length of 64 leaves exactly five for a grade such as "24.00".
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
  kestrun_sgemv_(trans, m, n, alpha, a, lda, x, incx, beta, y, incy, trans_len);
  // Calls with a bad `trans` or an empty matrix keep the real kernel's behaviour, so the fault
  // shows only as a wrong result and y is not touched where the kernel would not write it.
  const bool valid = (*trans == 'N' || *trans == 'T') && *m > 0 && *n > 0;
  if (valid) {
    const int length = *trans == 'N' ? *m : *n;
    // With a negative increment the first element lies at the far end of the storage: for length 3
    // and incy -2 it is y[4]. The length is m for 'N' and n for 'T', the size of the result in
    // each case.
    const int first = *incy > 0 ? 0 : (length - 1) * -*incy;
    y[first] += 1.0e9F;
  }
}

// GoogleTest builds a new fixture for each TEST_F, so every test starts with an empty output and
// its own directory. Within one test both carry over from run to run, and a file left by one case
// is still there for the next.
class Driver : public ::testing::Test {
 protected:
  // Runs the driver with `input` on standard input in the scratch directory.
  run_result run(const std::string& input, const kernel_set& kernels = linked_kernel_set(),
                 const run_options& options = {}) {
    std::istringstream in(input);
    // Relative names in the input and in the names file are looked up from the scratch directory,
    // and each run gets a file_units of its own.
    file_units files(in, output_, scratch_.path());
    return run_conformance_test(files, kernels, options);
  }
  run_result run_names(const names_file& names, const kernel_set& kernels = linked_kernel_set(),
                       const run_options& options = {}) {
    // Replaces names.txt on each call, so a loop can pass a changed names_file without removing
    // the old one.
    scratch_.write("names.txt", names.text());
    return run("names.txt\n7\n", kernels, options);
  }
  bool exists(std::string_view name) const { return std::filesystem::exists(scratch_.file(name)); }
  std::vector<std::string> summary() const { return lines_of(scratch_.read("summary.txt")); }

  // Everything in the scratch directory: each regular file with its contents,
  // every other entry with its kind (a link with its target).
  std::map<std::string, std::string> directory_state() const {
    std::map<std::string, std::string> state;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(scratch_.path())) {
      const std::string name = entry.path().lexically_relative(scratch_.path()).string();
      // Links are asked about first because the tests for regular files and directories follow a
      // link: a link to a file would otherwise be recorded as that file, and a changed link would
      // go unnoticed.
      if (entry.is_symlink()) {
        state[name] = "link to " + std::filesystem::read_symlink(entry.path()).string();
      } else if (entry.is_regular_file()) {
        state[name] = scratch_.read(name);
      } else if (entry.is_directory()) {
        state[name] = "directory";
      } else if (entry.is_fifo()) {
        // Only the kind is recorded, as opening a FIFO to read it could block.
        state[name] = "fifo";
      } else {
        state[name] = "other";
      }
    }
    return state;
  }

  std::ostringstream output_;
  test_support::scratch_directory scratch_;
};

// A single-precision significand has 24 bits, counting the implicit one; the grade lines below end
// in the same figure.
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

    EXPECT_EQ(output_.str(), prompt + message_5 + "\n");
    EXPECT_FALSE(exists("summary.txt"));
  }
}

TEST_F(Driver, NamesFileOfTwentyLinesPutsMessageFiveInTheSummaryFile) {
  names_file names;
  names.lines = 20;

  run_names(names);

  EXPECT_EQ(output_.str(), prompt);
  EXPECT_EQ(scratch_.read("summary.txt"), message_5);
}

TEST_F(Driver, StandardInputEndingEarlyGivesMessageTwo) {
  const std::string message_2 =
      " ABNORMAL OR EARLY END-OF-FILE WHILE READING NAME OF FILE THAT CONTAINS \n"
      " THE NAMES OF THE SUBPROGRAMS AND THE SUMMARY FILES.\n\n";
  // Nothing at all, a name without a unit, and a name followed by blank records, which do not
  // count as a unit number.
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
  // A complete names file is in place, so the second and third inputs can fail only because of
  // their unit.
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
  // The first four rows pair a usable name with a unit that is refused; the last two pair the
  // usable unit 9 with a directory and with a blank name.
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

  // The name has trailing blanks, an empty record comes before the unit, and the 7 has blanks on
  // both sides; none of this may change what is read.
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
  // Each replacement is 15 characters long, like the text it replaces, so the columns stay in
  // place and only the number field becomes unreadable.
  bad_number.replace(bad_number.find("  3   SSYMV  -3"), 15, "  3   SSYMV  x3");
  std::string bad_snapshot_unit = base.text();
  bad_snapshot_unit.replace(bad_snapshot_unit.find("SNAP UNIT     8"), 15, "SNAP UNIT    8.");
  std::string bad_summary_unit = base.text();
  bad_summary_unit.replace(bad_summary_unit.find("SUMM UNIT     9"), 15, "SUMM UNIT   nine");
  names_file bad_flag;
  bad_flag.flag = "Y";
  names_file blank_flag;
  // The line then ends after column 14, so the flag's column counts as a blank, which is neither T
  // nor F.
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
  kernel_set faulty = linked_kernel_set();
  // Only this member of the set is replaced; the other fifteen kernels stay the linked ones.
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
  kernel_set faulty = linked_kernel_set();
  faulty.sgemv = sgemv_with_wrong_element;
  names_file names;
  names.numbers = only_ssyr;
  names.numbers[0] = 1;
  names.flag = "F";

  run_names(names, faulty);

  const std::vector<std::string> lines = summary();
  ASSERT_EQ(lines.size(), 16U);
  EXPECT_EQ(lines[0], verdict(1, "RECEIVED A LOSS GRADE OF 24.00 OUT OF  24"));
  // SSYR is still tested and graded after SGEMV has failed, which tells flag F from flag T.
  EXPECT_TRUE(is_loss_grade_line(lines[12], 13)) << lines[12];
  EXPECT_EQ(lines[1], not_tested(2));
  // A run that goes through to its end deletes the snapshot file, even after a failed kernel; only
  // the stop on failure above leaves it.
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
  // The parent directory does not exist, so the file cannot be created although the name itself is
  // well formed.
  names.snapshot = "no_such_directory/snapshot.txt";

  run_names(names);

  EXPECT_EQ(output_.str(), prompt + message_7 + "\n");
  const std::vector<std::string> lines = summary();
  ASSERT_EQ(lines.size(), 16U);
  // The kernel gets FAILED in place of a grade, and the run still writes all sixteen lines.
  EXPECT_EQ(lines[12], verdict(13, "FAILED."));
}

// The snapshot step would take the summary file's unit away: refused like
// the other clashes, before any file is written, with and without --isolate.
TEST_F(Driver, SnapshotUnitEqualToTheSummaryUnitIsRefusedBeforeAnyFileIsTouched) {
  names_file names;
  // The summary unit is 9 by default, so this makes the two equal.
  names.snapshot_unit = 9;
  for (const bool isolate : {false, true}) {
    SCOPED_TRACE(isolate ? "--isolate" : "in process");
    output_.str("");
    // Earlier contents must survive the refusal; they would be lost if the summary file were
    // opened for writing before the units are compared.
    scratch_.write("summary.txt", "an earlier summary\n");

    run_options options;
    options.isolate = isolate;
    run_names(names, linked_kernel_set(), options);

    EXPECT_EQ(output_.str(),
              prompt + " LINE 18 OF THE NAMES FILE: THE SNAP-SHOT UNIT IS THE SUMMARY UNIT.\n");
    EXPECT_EQ(scratch_.read("summary.txt"), "an earlier summary\n");
    EXPECT_FALSE(exists("snapshot.txt"));
  }
}

// A NUL byte ends a path early, so "summary.txt\0x" would be taken for
// summary.txt after the same-file check passed: such a name is refused
// before anything is opened.
TEST_F(Driver, NameHoldingANulByteIsRefusedBeforeAnyFileIsOpened) {
  struct nul_case {
    std::string input;
    std::string snapshot;
    std::string summary;
    std::string diagnostic;
  };
  // Built with a count because a string literal holding only a NUL would convert to an empty
  // string.
  const std::string nul(1, '\0');
  const nul_case cases[] = {
      {"names.txt" + nul + "x\n7\n", "snapshot.txt", "summary.txt",
       " THE NAME OF THE NAMES FILE HOLDS A NUL BYTE."},
      {"names.txt\n7\n", "summary.txt" + nul + "x", "summary.txt",
       " LINE 17 OF THE NAMES FILE: THE FILE NAME HOLDS A NUL BYTE."},
      {"names.txt\n7\n", "snapshot.txt", "summary.txt" + nul + "x",
       " LINE 19 OF THE NAMES FILE: THE FILE NAME HOLDS A NUL BYTE."},
  };
  for (const nul_case& c : cases) {
    SCOPED_TRACE(c.diagnostic);
    output_.str("");
    names_file names;
    names.snapshot = c.snapshot;
    names.summary = c.summary;
    scratch_.write("names.txt", names.text());
    // Taken after names.txt is written, so the comparison below sees only what the run itself did.
    const std::map<std::string, std::string> before = directory_state();

    run(c.input);

    EXPECT_EQ(output_.str(), prompt + c.diagnostic + "\n");
    EXPECT_EQ(directory_state(), before);
  }
}

// A FIFO as the names file: when its writer stops early the run ends with
// message 4 or 5, as for a short regular file, instead of waiting for ever.
TEST_F(Driver, ShortNamesFileFromAFifoEndsWithMessageFourOrFive) {
  struct fifo_case {
    std::size_t lines;
    std::string output;
  };
  // Ten lines end inside the list of subprograms, which gives message 4; eighteen end between the
  // snapshot unit and the summary name, which gives message 5.
  const fifo_case cases[] = {
      {10, prompt + " ABNORMAL OR EARLY END-OF-FILE WHILE READING NAMES OF SUBPROGRAMS FROM \n"
                    " THE ABOVE FILE NAME.\n\n"},
      {18, prompt + message_5 + "\n"},
  };
  for (const fifo_case& c : cases) {
    SCOPED_TRACE(c.lines);
    output_.str("");
    // mkfifo fails when the path exists, so the FIFO of the case before has to go first.
    std::filesystem::remove(scratch_.file("names.fifo"));
    ASSERT_EQ(::mkfifo(scratch_.file("names.fifo").c_str(), 0600), 0);
    names_file names;
    names.lines = c.lines;
    const std::string text = names.text();
    // The writer writes its lines and stops; a reader of the test's own keeps
    // the FIFO's contents until the run reads them.
    const int keeper = ::open(scratch_.file("names.fifo").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(keeper, 0);
    const int writer = ::open(scratch_.file("names.fifo").c_str(), O_WRONLY);
    ASSERT_GE(writer, 0);
    // The few hundred bytes fit in the FIFO's buffer, so the write completes although nothing is
    // reading yet.
    ASSERT_EQ(::write(writer, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    ::close(writer);

    // No writer is left at this point, and the keeper does not count as one, so a plain blocking
    // open for reading would never return.
    run("names.fifo\n7\n");
    ::close(keeper);

    EXPECT_EQ(output_.str(), c.output);
    EXPECT_FALSE(exists("summary.txt"));
  }
}

// While one run holds the summary file, a second run in the same files is
// refused before it writes or deletes anything.
TEST_F(Driver, SecondRunInTheSameFilesIsRefusedWhileTheFirstHoldsThem) {
  names_file names;
  scratch_.write("names.txt", names.text());
  scratch_.write("summary.txt", "the first run's summary\n");
  const int first_run = ::open(scratch_.file("summary.txt").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(first_run, 0);
  // A flock lock belongs to the open file description, not to the process, so the run's own open
  // of summary.txt meets this lock as it would that of another program.
  ASSERT_EQ(::flock(first_run, LOCK_EX), 0);
  const std::map<std::string, std::string> before = directory_state();

  run("names.txt\n7\n");

  EXPECT_EQ(output_.str(),
            prompt + " THE SUMMARY FILE IS IN USE BY ANOTHER RUN.  THE RUN ENDS HERE.\n");
  EXPECT_EQ(directory_state(), before);
  ::close(first_run);

  output_.str("");
  // Closing the descriptor has released the lock, and the same input now runs to the end, so the
  // refusal came from the lock alone.
  run("names.txt\n7\n");
  EXPECT_EQ(output_.str(), prompt);
  EXPECT_EQ(summary().size(), 16U);
}

TEST_F(Driver, FilesThatNameEachOtherEndTheRunBeforeAnyFileIsTouched) {
  const std::string snapshot_is_names =
      " LINE 17 OF THE NAMES FILE: THE SNAP-SHOT FILE IS THE NAMES FILE.";
  const std::string snapshot_is_summary =
      " LINE 17 OF THE NAMES FILE: THE SNAP-SHOT FILE IS THE SUMMARY FILE.";
  const std::string summary_is_names =
      " LINE 19 OF THE NAMES FILE: THE SUMMARY FILE IS THE NAMES FILE.";
  // Leads out of the scratch directory and back in, which names the same file by a different path.
  const std::string up = "../" + scratch_.path().filename().string() + "/";
  // Has to exist before the hard link is made; each case then writes its own text.
  scratch_.write("names.txt", "");
  scratch_.write("summary.txt", "an earlier summary\n");
  std::filesystem::create_symlink("names.txt", scratch_.file("names_link"));
  // A hard link has no target to resolve, so comparing paths cannot find it; only the file's
  // identity shows that both names are one file.
  std::filesystem::create_hard_link(scratch_.file("names.txt"), scratch_.file("names_hard"));
  std::filesystem::create_symlink("summary.txt", scratch_.file("summary_link"));
  // Dangling: the file it names would be created by the summary step.
  std::filesystem::create_symlink("new_summary.txt", scratch_.file("dangling_link"));

  struct conflict_case {
    std::string snapshot;
    std::string summary;
    std::string diagnostic;
    std::array<int, 16> numbers = only_ssyr;
    std::size_t lines = 21;
  };
  // In the new_summary.txt rows neither file exists yet, so there is no file identity to compare
  // and the clash has to be found from the resolved paths, through the dangling link as well.
  const conflict_case cases[] = {
      {"names.txt", "summary.txt", snapshot_is_names},
      {"./names.txt", "summary.txt", snapshot_is_names},
      {up + "names.txt", "summary.txt", snapshot_is_names},
      {"names_link", "summary.txt", snapshot_is_names},
      {"names_hard", "summary.txt", snapshot_is_names},
      {"names.txt", "summary.txt", snapshot_is_names, none_tested},  // close-down only
      {"summary.txt", "summary.txt", snapshot_is_summary},
      {"./summary.txt", "summary.txt", snapshot_is_summary},
      {"summary_link", "summary.txt", snapshot_is_summary},
      {"new_summary.txt", "new_summary.txt", snapshot_is_summary},
      {"./new_summary.txt", "new_summary.txt", snapshot_is_summary},
      {up + "new_summary.txt", "./new_summary.txt", snapshot_is_summary},
      {"dangling_link", "new_summary.txt", snapshot_is_summary},
      {"snapshot.txt", "names.txt", summary_is_names},
      {"snapshot.txt", "./names.txt", summary_is_names},
      {"snapshot.txt", up + "names.txt", summary_is_names},
      {"snapshot.txt", "names_link", summary_is_names},
      {"snapshot.txt", "names_hard", summary_is_names},
      // Message 5 would go into the summary file.
      {"snapshot.txt", "names.txt", summary_is_names, only_ssyr, 20},
  };
  for (const conflict_case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "snapshot " << c.snapshot << ", summary " << c.summary
                                      << ", " << c.lines << " lines");
    output_.str("");
    names_file names;
    names.snapshot = c.snapshot;
    names.summary = c.summary;
    names.numbers = c.numbers;
    names.lines = c.lines;
    scratch_.write("names.txt", names.text());
    const std::map<std::string, std::string> before = directory_state();

    run("names.txt\n7\n");

    EXPECT_EQ(output_.str(), prompt + c.diagnostic + "\n");
    // Covers both harms at once: the earlier summary and names.txt keep their contents, and
    // new_summary.txt has not been created.
    EXPECT_EQ(directory_state(), before);
  }
}

TEST_F(Driver, SnapshotNameOfTheNamesFileIsHarmlessWithoutASnapshotUnit) {
  names_file names;
  names.snapshot = "names.txt";
  // With unit 0 the snapshot file is neither written nor deleted, so the shared name does no
  // damage and the run is allowed.
  names.snapshot_unit = 0;
  scratch_.write("names.txt", names.text());

  run("names.txt\n7\n");

  EXPECT_EQ(output_.str(), prompt);
  EXPECT_EQ(summary().size(), 16U);
  EXPECT_EQ(scratch_.read("names.txt"), names.text());
}

TEST_F(Driver, SnapshotPathThatIsNotARegularFileIsNeverDeleted) {
  ASSERT_EQ(::mkfifo(scratch_.file("fifo").c_str(), 0600), 0);
  std::filesystem::create_directory(scratch_.file("directory"));
  scratch_.write("directory/inside.txt", "inside\n");
  // The target of the link below: a run that wrote through the link would change these contents,
  // and one that deleted the link would remove its entry from the state.
  scratch_.write("precious.txt", "precious\n");
  std::filesystem::create_symlink("precious.txt", scratch_.file("link"));
  const std::map<std::string, std::string> before = directory_state();

  for (const char* snapshot : {"fifo", "directory", "link"}) {
    SCOPED_TRACE(snapshot);
    output_.str("");
    names_file names;
    names.snapshot = snapshot;

    run_names(names);

    // The snapshot step cannot replace it: message 7, and the kernel fails.
    EXPECT_EQ(output_.str(), prompt + message_7 + "\n");
    const std::vector<std::string> lines = summary();
    ASSERT_EQ(lines.size(), 16U);
    EXPECT_EQ(lines[12], verdict(13, "FAILED."));
    // Nor did the close-down delete it.
    std::map<std::string, std::string> after = directory_state();
    // These two belong to the run and were not there when `before` was taken; everything else must
    // be unchanged.
    after.erase("names.txt");
    after.erase("summary.txt");
    EXPECT_EQ(after, before);
  }
}

TEST_F(Driver, StandardUnitAsSummaryUnitTakesMessageFiveOnStandardOutput) {
  for (const int unit : {standard_input_unit, standard_output_unit}) {
    SCOPED_TRACE(unit);
    output_.str("");
    names_file names;
    names.summary_unit = unit;
    // The flag is missing, so message 5 is due. With all 21 lines, summary unit 6 gives message 8
    // instead, as tested above.
    names.lines = 20;

    run_names(names);

    EXPECT_EQ(output_.str(), prompt + message_5 + "\n");
    EXPECT_FALSE(exists("summary.txt"));
  }
}

TEST_F(Driver, RecordLongerThanTheLimitEndsTheRunWithADiagnostic) {
  const names_file names;
  const std::string text = names.text();
  const std::size_t third_line = text.find("  3   SSYMV");
  const std::size_t third_end = text.find('\n', third_line);
  // Line 3 padded (after its fields) to `length` characters, ending with `line_end`.
  const auto with_line_3_of = [&](std::size_t length, const std::string& line_end) {
    std::string padded = text;
    padded.replace(third_end, 1, std::string(length - (third_end - third_line), 'x') + line_end);
    return padded;
  };
  const std::string names_diagnostic =
      " A RECORD ON UNIT 7 IS LONGER THAN 65536 CHARACTERS.  THE RUN ENDS HERE.\n";

  struct long_case {
    const char* what;
    std::string names;
    std::string input;
    std::string output;
  };
  // The limit counts the characters without the line end: the last row has a full record followed
  // by "\r\n" and is accepted. The second row never ends a line, so the reader has to give up at
  // the limit instead of collecting the whole file.
  const long_case cases[] = {
      {"line 3 one too long", with_line_3_of(longest_record + 1, "\n"), "names.txt\n7\n",
       prompt + names_diagnostic},
      {"no line end at all", std::string(3 * longest_record, '\0'), "names.txt\n7\n",
       prompt + names_diagnostic},
      {"standard input", text, std::string(longest_record + 1, ' ') + "\n7\n",
       prompt + " A RECORD ON UNIT 5 IS LONGER THAN 65536 CHARACTERS.  THE RUN ENDS HERE.\n"},
      {"line 3 at the limit", with_line_3_of(longest_record, "\r\n"), "names.txt\n7\n", prompt},
  };
  for (const long_case& c : cases) {
    SCOPED_TRACE(c.what);
    output_.str("");
    // Removes the summary of the case before, so that the check below speaks of this run only.
    std::filesystem::remove(scratch_.file("summary.txt"));
    scratch_.write("names.txt", c.names);

    run(c.input);

    EXPECT_EQ(output_.str(), c.output);
    // The row at the limit is the one that expects the bare prompt, and so the only one that may
    // write a summary.
    EXPECT_EQ(exists("summary.txt"), c.output == prompt);
    EXPECT_FALSE(exists("snapshot.txt"));
    EXPECT_EQ(scratch_.read("names.txt"), c.names);
  }
  EXPECT_EQ(summary().size(), 16U);  // the run with line 3 at the limit
}

}  // namespace
}  // namespace kestrun::blas2test
