// A checker call in a child process: its lines reach the parent's units in
// order, also when the child then dies; a signal, an exit and a deadline each
// end it as said; its results and xerbla_ reports come back; a record it
// cannot write is thrown again in the parent.
#include "blas2test/isolated_line.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <sstream>

#include "blas2test/xerbla_report.h"
#include "test_support/scratch_directory.h"

namespace kestrun::blas2test {
namespace {

constexpr int summary_unit = 9;
using ending = isolated_outcome::ending;

// The summary unit is already open on SUMMARY when a test body starts; if that open fails, the
// ASSERT in SetUp keeps the body from running. output_ stands for standard output.
class IsolatedLine : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(files_.open(summary_unit, "SUMMARY", file_status::unknown)); }

  std::istringstream input_;
  std::ostringstream output_;
  test_support::scratch_directory scratch_;
  file_units files_{input_, output_, scratch_.path()};
};

TEST_F(IsolatedLine, LinesWrittenBeforeTheEndReachTheParentWhateverTheEnd) {
  struct end_case {
    const char* name;
    void (*end)();
    ending how;
    int signal;
    int status;
  };
  const end_case cases[] = {
      {"returns", [] {}, ending::returned, 0, 0},
      {"aborts", [] { std::abort(); }, ending::signalled, SIGABRT, 0},
      {"raises SIGSEGV", [] { std::raise(SIGSEGV); }, ending::signalled, SIGSEGV, 0},
      {"exits", [] { std::_Exit(3); }, ending::exited, 0, 3},
  };
  for (const end_case& c : cases) {
    SCOPED_TRACE(c.name);
    output_.str("");
    // Each case starts anew: status unknown accepts the SUMMARY of the case before, and the first
    // write replaces its text, so the lines do not add up.
    ASSERT_TRUE(files_.open(summary_unit, "SUMMARY", file_status::unknown));

    const isolated_outcome outcome = run_isolated(files_, summary_unit, 60, [&] {
      files_.write_line(summary_unit, " FIRST");
      // The child writes to its own copy of output_, so the text is in the parent's stream only if
      // run_isolated passes it on.
      files_.write_line(standard_output_unit, " ON STANDARD OUTPUT");
      files_.write_line(summary_unit, " SECOND");
      c.end();
      return checker_verdict{3.0F, true};
    });
    files_.close(summary_unit, close_mode::keep);

    EXPECT_EQ(outcome.how, c.how);
    EXPECT_EQ(outcome.signal, c.signal);
    EXPECT_EQ(outcome.status, c.status);
    // Only a call that returned hands back its verdict; after the other ends grade is 0 and failed
    // is false, so how must be looked at first.
    EXPECT_EQ(outcome.grade, c.how == ending::returned ? 3.0F : 0.0F);
    EXPECT_EQ(outcome.failed, c.how == ending::returned);
    EXPECT_EQ(scratch_.read("SUMMARY"), " FIRST\n SECOND\n");
    EXPECT_EQ(output_.str(), " ON STANDARD OUTPUT\n");
  }
}

TEST_F(IsolatedLine, ChildPastItsDeadlineIsEnded) {
  const isolated_outcome outcome = run_isolated(files_, summary_unit, 1, [&] {
    files_.write_line(summary_unit, " BEFORE THE LOOP");
    // The volatile read is a side effect, so the compiler may not assume that the loop ends and
    // remove it.
    for (volatile bool forever = true; forever;) {
    }
    return checker_verdict{};
  });
  files_.close(summary_unit, close_mode::keep);

  EXPECT_EQ(outcome.how, ending::timed_out);
  EXPECT_EQ(scratch_.read("SUMMARY"), " BEFORE THE LOOP\n");
}

TEST_F(IsolatedLine, XerblaReportsOfTheChildAreAddedToTheParents) {
  clear_xerbla_reports();
  const int position = 2;
  xerbla_("SGEMV ", &position, 6);

  // The parent already has one report for SGEMV, with argument 2; the child adds one with argument
  // 1, and one for SSYR. Merged, SGEMV counts 1 + 1 = 2 and keeps argument 2, because the parent's
  // report came first.
  run_isolated(files_, summary_unit, 60, [] {
    const int first = 1;
    xerbla_("SGEMV ", &first, 6);
    xerbla_("SSYR  ", &first, 6);
    return checker_verdict{};
  });

  ASSERT_EQ(xerbla_reports().size(), 2U);
  EXPECT_EQ(xerbla_report_line(xerbla_reports()[0]),
            " XERBLA WAS CALLED      2 TIMES BY SGEMV, FIRST FOR ARGUMENT  2.");
  EXPECT_EQ(xerbla_report_line(xerbla_reports()[1]),
            " XERBLA WAS CALLED      1 TIMES BY SSYR, FIRST FOR ARGUMENT  1.");
  clear_xerbla_reports();
}

TEST_F(IsolatedLine, RecordTheChildCannotWriteIsThrownInTheParent) {
  constexpr int unconnected_unit = 12;

  // An exception cannot cross from one process to another, so the parent has to throw a
  // write_failed of its own.
  EXPECT_THROW(run_isolated(files_, summary_unit, 60,
                            [&] {
                              files_.write_line(unconnected_unit, " LOST");
                              return checker_verdict{};
                            }),
               write_failed);
}

}  // namespace
}  // namespace kestrun::blas2test
