// The program with --kernels against a table of faulty libraries built by the
// project, each with one fault in sgemv that people writing kernels make: the
// summary file and the snapshot file each run leaves. Only sgemv is tested
// and the run stops at its failure, so the snapshot file shows the case in
// which the fault struck. Writes outside the arrays fail in every run;
// crashes and hangs need --isolate; the rest only the further grid of
// --thorough sees, after the fixed grid's unchanged verdict line.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "test_support/emulator_reports.h"
#include "test_support/scratch_directory.h"

namespace {

std::string names_file() {
  std::string names = "      SGEMV   1\n";
  for (int k = 2; k <= 16; ++k) {
    names += "      KERNEL" + std::string(k < 10 ? " " : "") + std::to_string(-k) + "\n";
  }
  return names +
         "SNAP  snapshot.txt\n"
         "SNAP UNIT     8\n"
         "SUMM  summary.txt\n"
         "SUMM UNIT     9\n"
         "STOP ON FAIL  T\n";
}

struct faulty_library {
  const char* fault;
  const char* path;
  const char* options;
  const char* summary;   // sgemv's records and verdict line
  const char* snapshot;  // the case running when the fault struck; empty: none is left
};

// The lines of the fifteen kernels the names file does not test, written when
// sgemv does not fail.
std::string not_tested_lines() {
  std::string lines;
  for (int k = 2; k <= 16; ++k) {
    lines +=
        std::string(k < 10 ? "  " : " ") + std::to_string(k) + " SUBPROGRAM KERNEL  NOT TESTED.\n";
  }
  return lines;
}

void PrintTo(const faulty_library& c, std::ostream* out) { *out << c.fault; }

constexpr const char* first_valid_case =
    " IN SUBPROGRAM SGEMV \n"
    " TESTS ACTIVE WITH OPTION = N\n"
    "  M =   1, N =    1\n"
    " INCX = -2, INCY = -2\n"
    " KL =   0, KU =   0\n";

// The further grid's records end with the leading dimension.
constexpr const char* further_first_case =
    " IN SUBPROGRAM SGEMV \n"
    " TESTS ACTIVE WITH OPTION = N\n"
    "  M =   1, N =    1\n"
    " INCX = -2, INCY = -2\n"
    " KL =   0, KU =   0\n"
    " LDA =    1\n";

const faulty_library faulty_libraries[] = {
    {"writes y[-1]", BLAS2TEST_FAULTY_SGEMV_BEFORE_Y, "",
     " IN SUBPROGRAM SGEMV \n"
     " ARGUMENT 10 WAS CHANGED OUTSIDE ITS ELEMENTS.\n"
     " OPTION = N, M =   1, N =    1\n"
     " INCX = -2, INCY = -2\n"
     " KL =   0, KU =   0\n"
     "  1 SUBPROGRAM SGEMV   FAILED.\n",
     first_valid_case},
    {"writes the gaps of y", BLAS2TEST_FAULTY_SGEMV_GAP_OF_Y, "",
     " IN SUBPROGRAM SGEMV \n"
     " ARGUMENT 10 WAS CHANGED OUTSIDE ITS ELEMENTS.\n"
     " OPTION = T, M =   1, N =    2\n"
     " INCX = -2, INCY = -2\n"
     " KL =   0, KU =   1\n"
     "  1 SUBPROGRAM SGEMV   FAILED.\n",
     " IN SUBPROGRAM SGEMV \n"
     " TESTS ACTIVE WITH OPTION = T\n"
     "  M =   1, N =    2\n"
     " INCX = -2, INCY = -2\n"
     " KL =   0, KU =   1\n"},
    {"writes past the last element of y", BLAS2TEST_FAULTY_SGEMV_PAST_Y, "",
     " IN SUBPROGRAM SGEMV \n"
     " ARGUMENT 10 WAS CHANGED OUTSIDE ITS ELEMENTS.\n"
     " OPTION = N, M =   1, N =    1\n"
     " INCX = -2, INCY = -2\n"
     " KL =   0, KU =   0\n"
     "  1 SUBPROGRAM SGEMV   FAILED.\n",
     first_valid_case},
    {"writes a[lda*n]", BLAS2TEST_FAULTY_SGEMV_PAST_A, "",
     " IN SUBPROGRAM SGEMV \n"
     " ARGUMENT  5 WAS CHANGED OUTSIDE ITS ELEMENTS.\n"
     " OPTION = N, M =   1, N =    1\n"
     " INCX = -2, INCY = -2\n"
     " KL =   0, KU =   0\n"
     "  1 SUBPROGRAM SGEMV   FAILED.\n",
     first_valid_case},
    {"raises SIGSEGV", BLAS2TEST_FAULTY_SGEMV_SEGV, "--isolate",
     "  1 SUBPROGRAM SGEMV   FAILED.\n"
     " SUBPROGRAM SGEMV  ENDED THE CHECK WITH SIGNAL 11 (SIGSEGV).\n",
     first_valid_case},
    {"aborts", BLAS2TEST_FAULTY_SGEMV_ABORT, "--isolate",
     "  1 SUBPROGRAM SGEMV   FAILED.\n"
     " SUBPROGRAM SGEMV  ENDED THE CHECK WITH SIGNAL 6 (SIGABRT).\n",
     first_valid_case},
    {"loops forever", BLAS2TEST_FAULTY_SGEMV_LOOP, "--isolate=1",
     "  1 SUBPROGRAM SGEMV   FAILED.\n"
     " SUBPROGRAM SGEMV  HAD NOT RETURNED AFTER 1 SECOND AND WAS ENDED.\n",
     first_valid_case},
    {"multiplies y by beta = 0, so a NaN in y survives", BLAS2TEST_FAULTY_SGEMV_BETA_ZERO,
     "--thorough",
     "  1 SUBPROGRAM SGEMV   RECEIVED A LOSS GRADE OF  4.00 OUT OF  24\n"
     "  1 SUBPROGRAM SGEMV   FURTHER GRID RECEIVED A LOSS GRADE OF 24.00 OUT OF  24\n",
     further_first_case},
    {"reads the column of a zero x element", BLAS2TEST_FAULTY_SGEMV_ZERO_COLUMN, "--thorough",
     "  1 SUBPROGRAM SGEMV   RECEIVED A LOSS GRADE OF  4.00 OUT OF  24\n"
     "  1 SUBPROGRAM SGEMV   FURTHER GRID RECEIVED A LOSS GRADE OF 24.00 OUT OF  24\n",
     " IN SUBPROGRAM SGEMV \n"
     " TESTS ACTIVE WITH OPTION = N\n"
     "  M =   1, N =    2\n"
     " INCX = -2, INCY = -2\n"
     " KL =   0, KU =   1\n"
     " LDA =    1\n"},
    {"takes TRANS = C as invalid", BLAS2TEST_FAULTY_SGEMV_C_INVALID, "--thorough",
     "  1 SUBPROGRAM SGEMV   RECEIVED A LOSS GRADE OF  4.00 OUT OF  24\n"
     "  1 SUBPROGRAM SGEMV   FURTHER GRID RECEIVED A LOSS GRADE OF 24.00 OUT OF  24\n",
     " IN SUBPROGRAM SGEMV \n"
     " TESTS ACTIVE WITH OPTION = C\n"
     "  M =   1, N =    1\n"
     " INCX = -2, INCY = -2\n"
     " KL =   0, KU =   0\n"
     " LDA =    1\n"},
    {"rejects INCX = 0", BLAS2TEST_FAULTY_SGEMV_INCX_ZERO, "--thorough",
     "  1 SUBPROGRAM SGEMV   RECEIVED A LOSS GRADE OF  4.00 OUT OF  24\n"
     "  1 SUBPROGRAM SGEMV   FURTHER GRID RECEIVED A LOSS GRADE OF 24.00 OUT OF  24\n",
     " IN SUBPROGRAM SGEMV \n"
     " TESTS ACTIVE WITH OPTION = N\n"
     "  M =   1, N =    1\n"
     " INCX =  0, INCY = -2\n"
     " KL =   0, KU =   0\n"
     " LDA =    1\n"},
    {"computes with LDA < M", BLAS2TEST_FAULTY_SGEMV_LDA_UNCHECKED, "--thorough",
     "  1 SUBPROGRAM SGEMV   RECEIVED A LOSS GRADE OF  4.00 OUT OF  24\n"
     " IN SUBPROGRAM SGEMV \n"
     " ARGUMENT 10 WAS CHANGED WITH INVALID INPUT.\n"
     " OPTION = N, M =   3, N =    2\n"
     " INCX =  1, INCY =  1\n"
     " KL =   2, KU =   1\n"
     " LDA =    2\n"
     "  1 SUBPROGRAM SGEMV   FURTHER GRID FAILED.\n",
     " IN SUBPROGRAM SGEMV \n"
     " TESTS ACTIVE WITH OPTION = N\n"
     "  M =   3, N =    2\n"
     " INCX =  1, INCY =  1\n"
     " KL =   2, KU =   1\n"
     " LDA =    2\n"},
    // Accepting lower-case options is a dialect, reported on a line of its own
    // and not failed: the run goes on, and ends in order.
    {"takes lower-case options", BLAS2TEST_FAULTY_SGEMV_LOWER_CASE, "--thorough",
     "  1 SUBPROGRAM SGEMV   RECEIVED A LOSS GRADE OF  4.00 OUT OF  24\n"
     "  1 SUBPROGRAM SGEMV   FURTHER GRID RECEIVED A LOSS GRADE OF  3.00 OUT OF  24\n"
     "  1 SUBPROGRAM SGEMV   ACCEPTS LOWER-CASE OPTIONS.\n",
     ""},
};

class FaultyLibraries : public testing::TestWithParam<faulty_library> {};

TEST_P(FaultyLibraries, FailTheirKernelWithTheExpectedRecords) {
  const faulty_library& c = GetParam();
  const kestrun::test_support::scratch_directory scratch;
  scratch.write("names.txt", names_file());
  const std::string command = "cd '" + scratch.path().string() +
                              "' && printf 'names.txt\\n7\\n' | '" + BLAS2TEST_PROGRAM +
                              "' --kernels '" + c.path + "' " + c.options + " > out.txt 2> err.txt";

  const int status = std::system(command.c_str());

  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(kestrun::test_support::program_errors(scratch.read("err.txt")), "");
  const bool run_went_on = std::string(c.snapshot).empty();
  EXPECT_EQ(scratch.read("summary.txt"),
            std::string(c.summary) + (run_went_on ? not_tested_lines() : ""));
  EXPECT_EQ(scratch.read("snapshot.txt"), c.snapshot);
}

INSTANTIATE_TEST_SUITE_P(Sgemv, FaultyLibraries, testing::ValuesIn(faulty_libraries));

// Faults that pass the fixed grid with a correct library's grades and only
// the further grid reaches: each kernel the library spoils keeps its fixed
// grid's verdict line and fails its further grid; every other kernel passes.
struct further_fault {
  const char* fault;
  const char* path;
  std::set<int> spoiled;  // the names-file lines whose kernel carries the fault
};

void PrintTo(const further_fault& c, std::ostream* out) { *out << c.fault; }

const further_fault further_faults[] = {
    {"the triangular kernels skip UPLO U with TRANS N and UPLO L with TRANS T or C",
     BLAS2TEST_FURTHER_SKIPS_CROSSED_PAIRS,
     {6, 7, 8, 9, 10, 11}},
    {"stbsv steps by one after a zero element at INCX = 2", BLAS2TEST_FURTHER_STBSV_MISSTEPS, {10}},
    {"sgemv skips its beta pass when ALPHA = 0", BLAS2TEST_FURTHER_SGEMV_ALPHA_ZERO, {1}},
    {"sger zeroes A when ALPHA = 0", BLAS2TEST_FURTHER_SGER_ALPHA_ZERO, {12}},
    {"sgemv takes M as the column stride", BLAS2TEST_FURTHER_SGEMV_STRIDE_M, {1}},
    {"sgbmv takes KL >= M or KU >= N as invalid", BLAS2TEST_FURTHER_SGBMV_WIDE_INVALID, {2}},
};

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    lines.push_back(line);
  }
  return lines;
}

std::string golden_summary() {
  std::ifstream in(BLAS2TEST_GOLDEN_SUMMARY);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class FurtherGridLibraries : public testing::TestWithParam<further_fault> {};

TEST_P(FurtherGridLibraries, PassTheFixedGridAndFailTheFurtherGrid) {
  const further_fault& c = GetParam();
  const kestrun::test_support::scratch_directory scratch;
  std::string names;
  const char* kernels[] = {"SGEMV", "SGBMV", "SSYMV", "SSBMV", "SSPMV", "STRMV", "STBMV", "STPMV",
                           "STRSV", "STBSV", "STPSV", "SGER",  "SSYR",  "SSPR",  "SSYR2", "SSPR2"};
  for (int k = 1; k <= 16; ++k) {
    char line[32];
    std::snprintf(line, sizeof line, "      %-6s%3d\n", kernels[k - 1], k);
    names += line;
  }
  scratch.write("names.txt", names +
                                 "SNAP  snapshot.txt\n"
                                 "SNAP UNIT     8\n"
                                 "SUMM  summary.txt\n"
                                 "SUMM UNIT     9\n"
                                 "STOP ON FAIL  F\n");
  for (const char* options : {"", "--thorough"}) {
    SCOPED_TRACE(options);
    const std::string command = "cd '" + scratch.path().string() +
                                "' && printf 'names.txt\\n7\\n' | '" + BLAS2TEST_PROGRAM +
                                "' --kernels '" + c.path + "' " + options + " > out.txt";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::vector<std::string> golden = lines_of(golden_summary());
    const std::vector<std::string> summary = lines_of(scratch.read("summary.txt"));
    if (std::string(options).empty()) {
      EXPECT_EQ(summary, golden);
      continue;
    }
    // Each kernel's fixed-grid line as in the golden summary, then its
    // further grid's outcome.
    std::size_t at = 0;
    for (int k = 1; k <= 16; ++k) {
      SCOPED_TRACE("line " + std::to_string(k));
      const std::string& verdict = golden[static_cast<std::size_t>(k - 1)];
      while (at < summary.size() && summary[at] != verdict) {
        ++at;
      }
      ASSERT_LT(at + 1, summary.size());
      std::size_t outcome = at + 1;
      while (outcome < summary.size() &&
             summary[outcome].find("FURTHER GRID") == std::string::npos) {
        ++outcome;
      }
      ASSERT_LT(outcome, summary.size());
      const std::string& line = summary[outcome];
      const bool failed = line.ends_with("FURTHER GRID FAILED.") ||
                          line.ends_with("FURTHER GRID RECEIVED A LOSS GRADE OF 24.00 OUT OF  24");
      EXPECT_EQ(failed, c.spoiled.contains(k)) << line;
      at = outcome;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(FurtherGrid, FurtherGridLibraries, testing::ValuesIn(further_faults));

}  // namespace
