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
#include <string>

#include "test_support/scratch_directory.h"
#include "test_support/text_lines.h"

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
     " SUBPROGRAM SGEMV  HAD NOT RETURNED AFTER 1 SECONDS AND WAS ENDED.\n",
     first_valid_case},
    {"multiplies y by beta = 0, so a NaN in y survives", BLAS2TEST_FAULTY_SGEMV_BETA_ZERO,
     "--thorough",
     "  1 SUBPROGRAM SGEMV   RECEIVED A LOSS GRADE OF  4.00 OUT OF  24\n"
     "  1 SUBPROGRAM SGEMV   FURTHER GRID RECEIVED A LOSS GRADE OF 24.00 OUT OF  24\n",
     first_valid_case},
    {"reads the column of a zero x element", BLAS2TEST_FAULTY_SGEMV_ZERO_COLUMN, "--thorough",
     "  1 SUBPROGRAM SGEMV   RECEIVED A LOSS GRADE OF  4.00 OUT OF  24\n"
     "  1 SUBPROGRAM SGEMV   FURTHER GRID RECEIVED A LOSS GRADE OF 24.00 OUT OF  24\n",
     " IN SUBPROGRAM SGEMV \n"
     " TESTS ACTIVE WITH OPTION = N\n"
     "  M =   1, N =    2\n"
     " INCX = -2, INCY = -2\n"
     " KL =   0, KU =   1\n"},
    {"takes TRANS = C as invalid", BLAS2TEST_FAULTY_SGEMV_C_INVALID, "--thorough",
     "  1 SUBPROGRAM SGEMV   RECEIVED A LOSS GRADE OF  4.00 OUT OF  24\n"
     "  1 SUBPROGRAM SGEMV   FURTHER GRID RECEIVED A LOSS GRADE OF 24.00 OUT OF  24\n",
     " IN SUBPROGRAM SGEMV \n"
     " TESTS ACTIVE WITH OPTION = C\n"
     "  M =   1, N =    1\n"
     " INCX = -2, INCY = -2\n"
     " KL =   0, KU =   0\n"},
    {"rejects INCX = 0", BLAS2TEST_FAULTY_SGEMV_INCX_ZERO, "--thorough",
     "  1 SUBPROGRAM SGEMV   RECEIVED A LOSS GRADE OF  4.00 OUT OF  24\n"
     "  1 SUBPROGRAM SGEMV   FURTHER GRID RECEIVED A LOSS GRADE OF 24.00 OUT OF  24\n",
     " IN SUBPROGRAM SGEMV \n"
     " TESTS ACTIVE WITH OPTION = N\n"
     "  M =   1, N =    1\n"
     " INCX =  0, INCY = -2\n"
     " KL =   0, KU =   0\n"},
    {"computes with LDA < M", BLAS2TEST_FAULTY_SGEMV_LDA_UNCHECKED, "--thorough",
     "  1 SUBPROGRAM SGEMV   RECEIVED A LOSS GRADE OF  4.00 OUT OF  24\n"
     " IN SUBPROGRAM SGEMV \n"
     " ARGUMENT 10 WAS CHANGED WITH INVALID INPUT.\n"
     " OPTION = N, M =   3, N =    2\n"
     " INCX =  1, INCY =  1\n"
     " KL =   2, KU =   1\n"
     "  1 SUBPROGRAM SGEMV   FURTHER GRID FAILED.\n",
     " IN SUBPROGRAM SGEMV \n"
     " TESTS ACTIVE WITH OPTION = N\n"
     "  M =   3, N =    2\n"
     " INCX =  1, INCY =  1\n"
     " KL =   2, KU =   1\n"},
    // Accepting lower-case options is a dialect, reported on a line of its own
    // and not failed: the run goes on, and ends in order.
    {"takes lower-case options", BLAS2TEST_FAULTY_SGEMV_LOWER_CASE, "--thorough",
     "  1 SUBPROGRAM SGEMV   RECEIVED A LOSS GRADE OF  4.00 OUT OF  24\n"
     "  1 SUBPROGRAM SGEMV   FURTHER GRID RECEIVED A LOSS GRADE OF  3.00 OUT OF  24\n"
     "  1 SUBPROGRAM SGEMV   ACCEPTS LOWER-CASE OPTIONS.\n",
     ""},
};

// The program's standard error. Under qemu-user a child ended by a signal
// makes the emulator add a line of its own ("qemu: uncaught target signal
// 11 (Segmentation fault) - core dumped"), which is left out.
std::string program_errors(const std::string& text) {
#if defined(KESTRUN_TESTS_UNDER_EMULATOR)
  std::string kept;
  for (const std::string& line : kestrun::test_support::lines_of(text)) {
    if (!line.starts_with("qemu: uncaught target signal ")) {
      kept += line + "\n";
    }
  }
  return kept;
#else
  return text;
#endif
}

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
  EXPECT_EQ(program_errors(scratch.read("err.txt")), "");
  const bool run_went_on = std::string(c.snapshot).empty();
  EXPECT_EQ(scratch.read("summary.txt"),
            std::string(c.summary) + (run_went_on ? not_tested_lines() : ""));
  EXPECT_EQ(scratch.read("snapshot.txt"), c.snapshot);
}

INSTANTIATE_TEST_SUITE_P(Sgemv, FaultyLibraries, testing::ValuesIn(faulty_libraries));

}  // namespace
