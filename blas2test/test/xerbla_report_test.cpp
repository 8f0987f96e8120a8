// What the program's xerbla_ records from a library's reports, and the lines
// printed from them.
#include "blas2test/xerbla_report.h"

#include <gtest/gtest.h>

namespace kestrun::blas2test {
namespace {

TEST(XerblaReport, CountsCallsPerRoutineAndKeepsTheFirstPosition) {
  // The recorded list is shared by the whole process, so entries left by earlier calls would upset
  // the counts and indices below.
  clear_xerbla_reports();
  const int first = 3;
  const int later = 8;

  xerbla_("SGEMV ", &first, 6);
  xerbla_("SSYR  ", &later, 6);
  // Trailing blanks are dropped before names are compared, so this call adds to the first entry,
  // and its position 8 is not kept.
  xerbla_("SGEMV ", &later, 6);

  const std::vector<xerbla_report>& reports = xerbla_reports();
  ASSERT_EQ(reports.size(), 2U);
  EXPECT_EQ(reports[0].routine, "SGEMV");
  EXPECT_EQ(reports[0].calls, 2);
  EXPECT_EQ(reports[0].first_position, 3);
  EXPECT_EQ(reports[1].routine, "SSYR");
  EXPECT_EQ(xerbla_report_line(reports[0]),
            " XERBLA WAS CALLED      2 TIMES BY SGEMV, FIRST FOR ARGUMENT  3.");
  clear_xerbla_reports();
  EXPECT_TRUE(xerbla_reports().empty());
}

TEST(XerblaReport, GarbledReportsCannotGarbleTheOutput) {
  clear_xerbla_reports();
  const int position = 1;
  const std::string long_name(100, 'Q');

  // Only five characters are read: the newline becomes '?', and the control character after "cd"
  // lies beyond the length.
  xerbla_("AB\ncd\x01", &position, 5);         // control characters
  xerbla_(long_name.c_str(), &position, 100);  // cut to 32 characters
  xerbla_("SGER  xxxxxxxx", nullptr, 6);       // length counts, not the terminator

  const std::vector<xerbla_report>& reports = xerbla_reports();
  ASSERT_EQ(reports.size(), 3U);
  EXPECT_EQ(reports[0].routine, "AB?cd");
  EXPECT_EQ(reports[1].routine, std::string(32, 'Q'));
  EXPECT_EQ(reports[2].routine, "SGER");
  // A null position is recorded as 0.
  EXPECT_EQ(reports[2].first_position, 0);
  clear_xerbla_reports();
}

}  // namespace
}  // namespace kestrun::blas2test
