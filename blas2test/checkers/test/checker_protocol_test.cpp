// The checker protocol's own paths: not-tested lines, snapshot records and the
// snapshot file's life, message 7, the cap of the grading loop, records of
// several changed arguments, and a failed write on the summary unit.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <type_traits>

#include "blas2test/checkers.h"
#include "blas2test/checkers/test/checker_bench.h"
#include "blas2test/checkers/test/faulty_kernels.h"
#include "blas2test/checkers/test/plain_kernels.h"
#include "blas2test/file_units.h"
#include "test_support/scratch_directory.h"

namespace kestrun::blas2test::test {
namespace {

// Kernels that count their calls, to show that a checker called none.
int kernel_calls = 0;

// The five stubs compute nothing and leave their arguments alone, so this set suits only tests in
// which no kernel should be reached. There is one for each of the five checkers; the other members
// stay plain and do not count.
kernel_set counting_kernels() {
  kernel_set kernels = plain_kernels();
  kernels.sgemv = [](const char*, const int*, const int*, const float*, const float*, const int*,
                     const float*, const int*, const float*, float*, const int*,
                     level2::fortran_length) { ++kernel_calls; };
  kernels.ssymv = [](const char*, const int*, const float*, const float*, const int*, const float*,
                     const int*, const float*, float*, const int*,
                     level2::fortran_length) { ++kernel_calls; };
  kernels.strmv = [](const char*, const char*, const char*, const int*, const float*, const int*,
                     float*, const int*, level2::fortran_length, level2::fortran_length,
                     level2::fortran_length) { ++kernel_calls; };
  kernels.sger = [](const int*, const int*, const float*, const float*, const int*, const float*,
                    const int*, float*, const int*) { ++kernel_calls; };
  kernels.sspr2 = [](const char*, const int*, const float*, const float*, const int*, const float*,
                     const int*, float*, level2::fortran_length) { ++kernel_calls; };
  return kernels;
}

// The plain kernel selected by `member`, counting its calls.
template <auto member, typename kernel = std::remove_cvref_t<decltype(kernel_set{}.*member)>>
struct counted;
// The partial specialisation takes the parameter types from the member's function pointer type, so
// call() has exactly the signature of the kernel it stands in for. A plain function can hold no
// state, which is why it looks the kernel up again through `member` on each call.
template <auto member, typename... argument>
struct counted<member, void (*)(argument...)> {
  static void call(argument... arguments) {
    ++kernel_calls;
    (plain_kernels().*member)(arguments...);
  }
};

struct grid_case {
  checker run;
  int number;
  const char* name;
  kernel_set kernels;
  int cases;
};

// The set is taken by value, so the caller's set stays unchanged. counted::call forwards to the
// plain kernel, not to the one found in `kernels`: a replacement already placed at `member` would
// be lost.
template <auto member>
kernel_set counting(kernel_set kernels = plain_kernels()) {
  kernels.*member = counted<member>::call;
  return kernels;
}

// By checker the expected counts add up to 4560 for schck1, 864 for schck2, 432 for schck3, 832
// for schck4 and 720 for schck5, which gives the 7408. A change of the grid has to be carried into
// both the table and the total.
TEST(CheckerProtocol, EachCheckerCallsItsKernelOncePerCaseOfItsGrid) {
  // 7408 cases in all; the size tests skip 12 (m, n) pairs of sgemv and sger
  // and 21 of sgbmv, without trace.
  const grid_case cases[] = {
      {schck1, 1, "SGEMV ", counting<&kernel_set::sgemv>(), 2496},
      {schck1, 2, "SGBMV ", counting<&kernel_set::sgbmv>(), 2064},
      {schck2, 3, "SSYMV ", counting<&kernel_set::ssymv>(), 288},
      {schck2, 4, "SSBMV ", counting<&kernel_set::ssbmv>(), 288},
      {schck2, 5, "SSPMV ", counting<&kernel_set::sspmv>(), 288},
      {schck3, 6, "STRMV ", counting<&kernel_set::strmv>(), 72},
      {schck3, 7, "STBMV ", counting<&kernel_set::stbmv>(), 72},
      {schck3, 8, "STPMV ", counting<&kernel_set::stpmv>(), 72},
      {schck3, 9, "STRSV ", counting<&kernel_set::strsv>(), 72},
      {schck3, 10, "STBSV ", counting<&kernel_set::stbsv>(), 72},
      {schck3, 11, "STPSV ", counting<&kernel_set::stpsv>(), 72},
      {schck4, 12, "SGER  ", counting<&kernel_set::sger>(), 832},
      {schck5, 13, "SSYR  ", counting<&kernel_set::ssyr>(), 72},
      {schck5, 14, "SSPR  ", counting<&kernel_set::sspr>(), 72},
      {schck5, 15, "SSYR2 ", counting<&kernel_set::ssyr2>(), 288},
      {schck5, 16, "SSPR2 ", counting<&kernel_set::sspr2>(), 288},
  };
  for (const grid_case& c : cases) {
    SCOPED_TRACE(c.name);
    checker_bench bench;
    // The counter is shared by all counting kernels in this file. Without the reset the second
    // case would see 2496 + 2064 = 4560 calls instead of 2064.
    kernel_calls = 0;

    // Snapshot unit 0 means that no snapshot file is made, so only the summary unit is in use
    // here.
    const checker_outcome outcome =
        bench.run(c.kernels, c.run, c.number, c.name, 24, {0, summary_unit});

    EXPECT_FALSE(outcome.failed);
    EXPECT_EQ(kernel_calls, c.cases);
  }
}

struct not_tested_case {
  checker run;
  int number;
  const char* name;
  const char* line;
};

// The line shows the number without its sign, in three columns, followed by the name that was
// passed in, even when the number belongs to another kernel: 5 with "SGEMV " gives "  5 SUBPROGRAM
// SGEMV". The name is padded to six characters, so "SGER  " keeps the text after it aligned.
TEST(CheckerProtocol, NumberSelectingNoKernelWritesOnlyTheNotTestedLine) {
  const not_tested_case cases[] = {
      {schck1, -1, "SGEMV ", "  1 SUBPROGRAM SGEMV   NOT TESTED.\n"},
      {schck2, -3, "SSYMV ", "  3 SUBPROGRAM SSYMV   NOT TESTED.\n"},
      {schck3, -6, "STRMV ", "  6 SUBPROGRAM STRMV   NOT TESTED.\n"},
      {schck4, -12, "SGER  ", " 12 SUBPROGRAM SGER    NOT TESTED.\n"},
      {schck5, -16, "SSPR2 ", " 16 SUBPROGRAM SSPR2   NOT TESTED.\n"},
      // Positive numbers another checker's kernels own: reported the same way.
      {schck1, 5, "SGEMV ", "  5 SUBPROGRAM SGEMV   NOT TESTED.\n"},
      {schck3, 12, "STRMV ", " 12 SUBPROGRAM STRMV   NOT TESTED.\n"},
      {schck5, 0, "SSPR2 ", "  0 SUBPROGRAM SSPR2   NOT TESTED.\n"},
  };
  for (const not_tested_case& c : cases) {
    SCOPED_TRACE(c.line);
    checker_bench bench;
    // The old text is a marker: if a checker opened the snapshot file before looking at its
    // number, the text would be replaced and the comparison below would fail.
    bench.directory().write("SNAPSHOT", "left by an earlier run\n");
    kernel_calls = 0;

    const checker_outcome outcome = bench.run(counting_kernels(), c.run, c.number, c.name);

    EXPECT_EQ(outcome.summary, c.line);
    EXPECT_FALSE(outcome.failed);
    EXPECT_EQ(outcome.snapshot, "left by an earlier run\n");
    EXPECT_EQ(outcome.standard_output, "");
    EXPECT_EQ(kernel_calls, 0);
  }
}

struct snapshot_case {
  checker run;
  int number;
  const char* name;
  const char* verdict;
  const char* snapshot;  // the record of the checker's last case
};

// The layout of a record belongs to the checker and not to the kernel. The SGEMV record therefore
// has a line for KL and KU, and the SSYR record shows an INCY, although these kernels take no such
// argument.
TEST(CheckerProtocol, SnapshotHoldsTheLastCaseRunAndEarlierFilesAreReplacedSilently) {
  const snapshot_case cases[] = {
      {schck1, 1, "SGEMV ", "  1 SUBPROGRAM SGEMV   RECEIVED A LOSS GRADE OF  4.00 OUT OF  24\n",
       " IN SUBPROGRAM SGEMV \n"
       " TESTS ACTIVE WITH OPTION = /\n"
       "  M =   0, N =    0\n"
       " INCX =  2, INCY =  2\n"
       " KL =   0, KU =   0\n"},
      {schck2, 4, "SSBMV ", "  4 SUBPROGRAM SSBMV   RECEIVED A LOSS GRADE OF  3.00 OUT OF  24\n",
       " IN SUBPROGRAM SSBMV \n"
       " TESTS ACTIVE WITH OPTION = /\n"
       " N =    0\n"
       " INCX =  2, INCY =  2\n"
       " K =  -1\n"},
      {schck3, 10, "STBSV ", " 10 SUBPROGRAM STBSV   RECEIVED A LOSS GRADE OF  1.00 OUT OF  24\n",
       " IN SUBPROGRAM STBSV \n"
       " TESTS ACTIVE WITH OPTIONS = /  /  /  \n"
       " N =    0\n"
       " INCX =  2\n"
       " K =  -1\n"},
      {schck4, 12, "SGER  ", " 12 SUBPROGRAM SGER    RECEIVED A LOSS GRADE OF  3.00 OUT OF  24\n",
       " IN SUBPROGRAM SGER  \n"
       "  M =   0, N =    0\n"
       " INCX =  2, INCY =  2\n"},
      {schck5, 13, "SSYR  ", " 13 SUBPROGRAM SSYR    RECEIVED A LOSS GRADE OF  3.00 OUT OF  24\n",
       " IN SUBPROGRAM SSYR  \n"
       " TESTS ACTIVE WITH OPTION = /\n"
       " N =    0\n"
       " INCX =  2, INCY = -2\n"},
  };
  for (const snapshot_case& c : cases) {
    SCOPED_TRACE(c.name);
    checker_bench bench;
    // The old file is longer than any of the expected records. If it were overwritten in place
    // without being cut, the remaining x characters would follow the new record and break the
    // comparison.
    bench.directory().write("SNAPSHOT", std::string(1000, 'x') + "\n");

    const checker_outcome outcome = bench.run(plain_kernels(), c.run, c.number, c.name);

    EXPECT_EQ(outcome.summary, c.verdict);
    EXPECT_EQ(outcome.snapshot, c.snapshot);
    EXPECT_EQ(outcome.standard_output, "");
  }
}

// The faulty strmv alters A only when N is at least 2, so the record shows N = 2. That it is still
// in the file at the end shows that the checker ran no further case after the failure; a passing
// run of schck3 ends at N = 0 with options "/", as in the STBSV record above.
TEST(CheckerProtocol, SnapshotOfAFailureDescribesTheFailingCase) {
  checker_bench bench;
  kernel_set kernels = plain_kernels();
  kernels.strmv = strmv_writes_unreferenced_triangle;

  const checker_outcome outcome = bench.run(kernels, schck3, 6, "STRMV ");

  EXPECT_TRUE(outcome.failed);
  EXPECT_EQ(outcome.snapshot,
            " IN SUBPROGRAM STRMV \n"
            " TESTS ACTIVE WITH OPTIONS = L  N  N  \n"
            " N =    2\n"
            " INCX = -2\n"
            " K =   1\n");
}

TEST(CheckerProtocol, SnapshotUnitAtMostZeroCreatesNoFileAndChangesNothingElse) {
  for (const int unit : {0, -8}) {
    SCOPED_TRACE(unit);
    checker_bench bench;

    const checker_outcome outcome =
        bench.run(plain_kernels(), schck2, 3, "SSYMV ", 24, {unit, summary_unit});

    EXPECT_EQ(outcome.summary,
              "  3 SUBPROGRAM SSYMV   RECEIVED A LOSS GRADE OF  3.00 OUT OF  24\n");
    // The snapshot is an optional, so a missing file can be told from one that exists but is
    // empty.
    EXPECT_FALSE(outcome.snapshot.has_value());
    EXPECT_EQ(outcome.standard_output, "");
  }
}

TEST(CheckerProtocol, SnapshotThatCannotBeCreatedGivesMessage7AndTheFailedLine) {
  checker_bench bench;
  // A directory under the snapshot's name cannot be opened as a file for writing, which brings
  // about the failure without depending on file permissions.
  std::filesystem::create_directory(bench.directory().file("SNAPSHOT"));
  kernel_calls = 0;

  const checker_outcome outcome = bench.run(counting_kernels(), schck1, 1, "SGEMV ");

  EXPECT_EQ(outcome.standard_output,
            " THE SNAP-SHOT FILE OF ACTIVE TESTS CANNOT BE OPENED WITH 'NEW' STATUS \n"
            " OR IT CANNOT BE DELETED.  THIS FILE SHOULD NOT BE PRESENT ON THE \n"
            " SYSTEM.\n"
            "\n");
  EXPECT_EQ(outcome.summary, "  1 SUBPROGRAM SGEMV   FAILED.\n");
  EXPECT_TRUE(outcome.failed);
  // No calls means that the checker gave up before its first case, not after running the grid
  // without snapshots.
  EXPECT_EQ(kernel_calls, 0);
}

// Reaching the cap sets the failed flag but still prints the grade line. The line ending in
// "FAILED." belongs to other failures, such as a changed argument.
TEST(CheckerProtocol, LossCountReachingTheCapPrintsThePrecisionBitsTwice) {
  for (const int bits : {24, 11}) {
    SCOPED_TRACE(bits);
    checker_bench bench;
    kernel_set kernels = plain_kernels();
    kernels.sger = sger_skips_last_column;

    const checker_outcome outcome = bench.run(kernels, schck4, 12, "SGER  ", bits);

    // The text is put together for two-digit precisions: 11 gives "11.00 OUT OF  11". A one-digit
    // value would need a blank in front, as in the " 4.00" of the SGEMV verdict.
    const std::string grade = std::to_string(bits) + ".00 OUT OF  " + std::to_string(bits);
    EXPECT_EQ(outcome.summary, " 12 SUBPROGRAM SGER    RECEIVED A LOSS GRADE OF " + grade + "\n");
    EXPECT_TRUE(outcome.failed);
    EXPECT_EQ(outcome.grade, static_cast<float>(bits));
  }
}

TEST(CheckerProtocol, EveryChangedArgumentGetsItsRecordInArgumentOrder) {
  checker_bench bench;
  kernel_set kernels = plain_kernels();
  // Writes INCY and then INCX, on every call: the records still come in
  // argument order, INCX (8) before INCY (11).
  kernels.sgemv = [](const char*, const int*, const int*, const float*, const float*, const int*,
                     const float*, const int* incx, const float*, float*, const int* incy,
                     level2::fortran_length) {
    *const_cast<int*>(incy) = 7;
    *const_cast<int*>(incx) = 5;
  };

  // The kernel alters the increments on each call, yet records are expected for the case M = 1, N
  // = 1 alone, because the checker stops after the first case with changed arguments. Both records
  // show INCX = 5 and INCY = 7, the values after the call, since both writes are done before the
  // first record is printed.
  const checker_outcome outcome = bench.run(kernels, schck1, 1, "SGEMV ");

  EXPECT_EQ(outcome.summary,
            " IN SUBPROGRAM SGEMV \n"
            " ARGUMENT  8 WAS CHANGED WHILE COMPUTING\n"
            " OPTION = N, M =   1, N =    1\n"
            " INCX =  5, INCY =  7\n"
            " KL =   0, KU =   0\n"
            " IN SUBPROGRAM SGEMV \n"
            " ARGUMENT 11 WAS CHANGED WHILE COMPUTING\n"
            " OPTION = N, M =   1, N =    1\n"
            " INCX =  5, INCY =  7\n"
            " KL =   0, KU =   0\n"
            "  1 SUBPROGRAM SGEMV   FAILED.\n");
}

// Each checker call owns its work area, guarded arrays and generator: a
// checker run again in the same process, after other checkers, gives the
// same records, verdict and grade.
TEST(CheckerProtocol, CheckerRunTwiceInOneProcessGivesTheSameVerdict) {
  for (const bool thorough : {false, true}) {
    SCOPED_TRACE(thorough ? "--thorough" : "fixed grid");
    checker_bench bench;
    bench.set_thorough(thorough);
    const checker_outcome first = bench.run(plain_kernels(), schck3, 10, "STBSV ");
    // The outcome of this run is dropped. It is there to disturb whatever state two checkers might
    // share, and it leaves its own snapshot file for the next run to replace.
    bench.run(plain_kernels(), schck5, 13, "SSYR  ");
    const checker_outcome again = bench.run(plain_kernels(), schck3, 10, "STBSV ");

    // The comparison also relies on the summary of an outcome holding the lines of one run only.
    // If the text of all three runs piled up, the two strings would differ.
    EXPECT_EQ(again.summary, first.summary);
    EXPECT_EQ(again.grade, first.grade);
    EXPECT_EQ(again.failed, first.failed);
  }
}

TEST(CheckerProtocol, FailedWriteOnTheSummaryUnitIsLeftToTheCaller) {
  // The test builds its units and context by hand so that the summary unit stays unconnected. The
  // directory and the streams are declared before the file_units object built on them, and so are
  // destroyed after it.
  test_support::scratch_directory directory;
  std::istringstream input;
  std::ostringstream output;
  file_units files(input, output, directory.path());
  checker_context context{files, plain_kernels()};

  // The summary unit is connected to nothing, so the first record fails.
  EXPECT_THROW(schck3(context, {6, "STRMV ", 24, "SNAPSHOT", snapshot_unit, summary_unit}),
               write_failed);
}

}  // namespace
}  // namespace kestrun::blas2test::test
