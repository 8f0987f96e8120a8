// Text matrices: reading rows and columns, rejecting malformed text, exact round trips.
#include "host/cli/matrix_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>

namespace kestrun::host {
namespace {

// Reads matrices from strings and checks the column-ordered values, the exact messages for
// malformed text and the round trip through write_matrix_text. The name "M.txt" passed here is
// what the expected messages begin with.
host_array read(const std::string& text) {
  std::istringstream in(text);
  return read_matrix_text(in, "M.txt");
}

TEST(MatrixText, ReadsOneRowPerLineIntoColumnOrder) {
  // A leading blank, an empty line and a CR LF end are all accepted. The rows {1, 2} and {3,
  // -0.45} are stored as 1, 3, 2, -0.45.
  const host_array m = read(" 1.0e+00 2\n\n3   -4.5e-1\r\n");

  EXPECT_EQ(m.dimensions, (std::vector<std::size_t>{2, 2}));
  EXPECT_EQ(m.real, (std::vector<double>{1.0, 3.0, 2.0, -0.45}));
}

TEST(MatrixText, ReadsALastLineEndedByACarriageReturnAlone) {
  EXPECT_EQ(read("1 2\r\n3 4\r").real, (std::vector<double>{1.0, 3.0, 2.0, 4.0}));
}

TEST(MatrixText, ReadsNoRowsAsAnEmptyMatrix) {
  EXPECT_EQ(read("").dimensions, (std::vector<std::size_t>{0, 0}));
  EXPECT_EQ(read("  \n\t\n").dimensions, (std::vector<std::size_t>{0, 0}));
}

TEST(MatrixText, RejectsMalformedText) {
  const struct {
    std::string text;
    const char* expected;
  } cases[] = {
      {"1 2\n3\n", "M.txt line 2: 1 values, but line 1 has 2"},
      {"\n1 2\n3 4 5\n", "M.txt line 3: 3 values, but line 2 has 2"},
      {"1 x\n", "M.txt line 1: 'x' is not a number"},
      {"1 2,\n", "M.txt line 1: '2,' is not a number"},
      {std::string("2\0zz 0\n0 3\n", 12), "M.txt line 1: '2\\x00zz' is not a number"},
      {"1 2\x01\n", "M.txt line 1: '2\\x01' is not a number"},
      {"1 2\r3 4\r",
       "M.txt line 1: carriage return inside the line (line ends must be LF or CR LF)"},
      {"1 2\n3\r4\n",
       "M.txt line 2: carriage return inside the line (line ends must be LF or CR LF)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      read(c.text);
      // Not FAIL, which would return from the test and skip the remaining cases.
      ADD_FAILURE() << "accepted";
    } catch (const matrix_text_error& error) {
      EXPECT_STREQ(error.what(), c.expected);
    }
  }
}

TEST(MatrixText, ReadsNumbersBeyondTheDoubleRangeAsIeeeRoundingGivesThem) {
  const host_array m = read("1e999 -1e999 1e-999 -1e-999 1e-310\n");

  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(m.real, (std::vector<double>{inf, -inf, 0.0, -0.0, 1e-310}));
  // The comparison above treats 0.0 and -0.0 as equal, so the signs of the two underflowed values
  // are checked separately.
  EXPECT_FALSE(std::signbit(m.real[2]));
  EXPECT_TRUE(std::signbit(m.real[3]));
}

TEST(MatrixText, WritesValuesThatReadBackExactly) {
  const host_array m = host_array::double_matrix(
      2, 3, {0.1, -1.0 / 3.0, std::numeric_limits<double>::denorm_min(), 1e300, 7.0, -0.0});
  std::ostringstream out;

  write_matrix_text(out, m);

  EXPECT_EQ(read(out.str()).real, m.real);
  // The first row is elements 0, 2 and 4 of the column-ordered data: 0.1, the smallest subnormal
  // and 7. Seventeen significant digits are enough to recover a double exactly.
  EXPECT_EQ(out.str().substr(0, out.str().find('\n')),
            "0.10000000000000001 4.9406564584124654e-324 7");
}

}  // namespace
}  // namespace kestrun::host
