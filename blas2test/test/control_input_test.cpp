// Fixed-column fields of the names file and the free-form unit number.
#include "blas2test/control_input.h"

#include <gtest/gtest.h>

namespace kestrun::blas2test {
namespace {

// Checks the two ways of reading control input. The fixed readers take a line with a first and a
// last column, counted from 1, and treat columns past the end as blanks; the free-form readers
// take the first item wherever it stands. A field that cannot be read gives nullopt, which stays
// distinct from a blank number field, read as 0.
TEST(FixedText, PadsShortLinesWithBlanks) {
  EXPECT_EQ(fixed_text("      SGEMV   1", 7, 12), "SGEMV ");
  EXPECT_EQ(fixed_text("ab", 2, 4), "b  ");
  EXPECT_EQ(fixed_text("", 7, 9), "   ");
  EXPECT_EQ(fixed_text("123456789", 3, 5), "345");
}

TEST(FixedInteger, ReadsColumnsThirteenToFifteen) {
  struct field_case {
    const char* line;
    std::optional<int> expected;
  };
  // Blanks inside the field are skipped: columns 13 to 15 of the fifth row hold "1 6" and give 16.
  // A tab is no blank here, and text from column 16 on is ignored.
  const field_case cases[] = {
      {"      SGEMV   1", 1},
      {"      SGEMV  16", 16},
      {"      SGEMV -16", -16},
      {"      SGEMV  -1 trailing", -1},
      {"      SGEMV 1 6", 16},
      {"      SGEMV - 1", -1},
      {"      SGEMV +12", 12},
      {"      SGEMV", 0},
      {"      SGEMV    ", 0},
      {"      SGEMV 1.5", std::nullopt},
      {"      SGEMV  ab", std::nullopt},
      {"      SGEMV  +", std::nullopt},
      {"      SGEMV  1-", std::nullopt},
      {"      SGEMV \t1", std::nullopt},
  };
  for (const field_case& c : cases) {
    SCOPED_TRACE(c.line);

    EXPECT_EQ(fixed_integer(c.line, 13, 15), c.expected);
  }
}

TEST(FixedFlag, TakesTOrFInEitherCase) {
  EXPECT_EQ(fixed_flag("              T", 15), true);
  EXPECT_EQ(fixed_flag("              t", 15), true);
  EXPECT_EQ(fixed_flag("              F", 15), false);
  EXPECT_EQ(fixed_flag("              f   ", 15), false);
  EXPECT_EQ(fixed_flag("              Y", 15), std::nullopt);
  EXPECT_EQ(fixed_flag("               ", 15), std::nullopt);
  // The T stands in column 4, so column 15 is blank.
  EXPECT_EQ(fixed_flag("   T", 15), std::nullopt);
}

TEST(FreeForm, FirstItemAndItsIntegerValue) {
  EXPECT_EQ(first_item("7"), "7");
  EXPECT_EQ(first_item("   7   "), "7");
  EXPECT_EQ(first_item("\t 12, 8"), "12");
  EXPECT_EQ(first_item("   "), std::nullopt);
  EXPECT_EQ(first_item(""), std::nullopt);

  EXPECT_EQ(integer_item("7"), 7);
  EXPECT_EQ(integer_item("-3"), -3);
  EXPECT_EQ(integer_item("+21"), 21);
  EXPECT_EQ(integer_item("2147483647"), 2147483647);
  // One more than the largest 32-bit int: overflow gives no value instead of a wrapped one.
  EXPECT_EQ(integer_item("2147483648"), std::nullopt);
  EXPECT_EQ(integer_item("7.0"), std::nullopt);
  EXPECT_EQ(integer_item("seven"), std::nullopt);
  EXPECT_EQ(integer_item("+-7"), std::nullopt);
  EXPECT_EQ(integer_item("-"), std::nullopt);
}

}  // namespace
}  // namespace kestrun::blas2test
