// Text matrices: reading rows and columns, rejecting malformed text, exact round trips.
#include "host/cli/matrix_text.h"

#include <gtest/gtest.h>

#include <limits>
#include <sstream>

namespace kestrun::host {
namespace {

host_array read(const std::string& text) {
  std::istringstream in(text);
  return read_matrix_text(in, "M.txt");
}

TEST(MatrixText, ReadsOneRowPerLineIntoColumnOrder) {
  const host_array m = read(" 1.0e+00 2\n\n3   -4.5e-1\r\n");

  EXPECT_EQ(m.dimensions, (std::vector<std::size_t>{2, 2}));
  EXPECT_EQ(m.real, (std::vector<double>{1.0, 3.0, 2.0, -0.45}));
}

TEST(MatrixText, ReadsNoRowsAsAnEmptyMatrix) {
  EXPECT_EQ(read("").dimensions, (std::vector<std::size_t>{0, 0}));
  EXPECT_EQ(read("  \n\t\n").dimensions, (std::vector<std::size_t>{0, 0}));
}

TEST(MatrixText, RejectsMalformedText) {
  const struct {
    const char* text;
    const char* expected;
  } cases[] = {
      {"1 2\n3\n", "M.txt line 2: 1 values, but line 1 has 2"},
      {"\n1 2\n3 4 5\n", "M.txt line 3: 3 values, but line 2 has 2"},
      {"1 x\n", "M.txt line 1: 'x' is not a number"},
      {"1 2,\n", "M.txt line 1: '2,' is not a number"},
      {"1e999\n", "M.txt line 1: '1e999' is out of the range of doubles"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      read(c.text);
      ADD_FAILURE() << "accepted";
    } catch (const matrix_text_error& error) {
      EXPECT_STREQ(error.what(), c.expected);
    }
  }
}

TEST(MatrixText, WritesValuesThatReadBackExactly) {
  const host_array m = host_array::double_matrix(
      2, 3, {0.1, -1.0 / 3.0, std::numeric_limits<double>::denorm_min(), 1e300, 7.0, -0.0});
  std::ostringstream out;

  write_matrix_text(out, m);

  EXPECT_EQ(read(out.str()).real, m.real);
  EXPECT_EQ(out.str().substr(0, out.str().find('\n')),
            "0.10000000000000001 4.9406564584124654e-324 7");
}

}  // namespace
}  // namespace kestrun::host
