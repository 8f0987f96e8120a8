// lsame: exact first-character match, escape character, no case folding, and
// the hidden length deciding whether a second character exists.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "level2/internal/lsame.hpp"

namespace {

struct lsame_case {
  std::string option;  // characters of CA; its length is the hidden length
  const char* literal;
  bool expected;
};

const lsame_case lsame_cases[] = {
    {"N", "N", true},         {"T", "T", true},  {"C", "C", true},   {"U", "U", true},
    {"L", "L", true},         {"N", "T", false}, {"T", "C", false},  {"n", "N", false},
    {"u", "U", false},        {"/", "U", false}, {"NO", "N", true},  {">", "N", false},
    {">", ">", false},        {">N", "N", true}, {">T", "N", false}, {">n", "N", false},
    {">>", ">", false},       {"X>", "X", true}, {">U", "U", true},  {" N", "N", false},
    {"TRANSPOSE", "T", true},
};

TEST(Lsame, MatchesTableOfOptions) {
  for (const lsame_case& c : lsame_cases) {
    SCOPED_TRACE("option \"" + c.option + "\" literal \"" + c.literal + "\"");

    const bool internal =
        kestrun::level2::internal::lsame(c.option.data(), c.option.size(), c.literal);
    const int fortran = lsame_(c.option.data(), c.literal, c.option.size(), 1);

    EXPECT_EQ(internal, c.expected);
    EXPECT_EQ(fortran, c.expected ? 1 : 0);
  }
}

TEST(Lsame, ReadsFirstCharacterWhateverLengthArrives) {
  // C callers pass no hidden lengths: 0 or garbage may arrive.
  for (std::size_t length : {std::size_t{0}, std::size_t{1}, ~std::size_t{0}}) {
    SCOPED_TRACE("length " + std::to_string(length));
    const char n = 'N';
    const char lower_n = 'n';

    EXPECT_TRUE(kestrun::level2::internal::lsame(&n, length, "N"));
    EXPECT_FALSE(kestrun::level2::internal::lsame(&lower_n, length, "N"));
  }
}

TEST(Lsame, EscapedOptionNeedsLengthTwo) {
  const char escaped_n[] = {'>', 'N'};

  EXPECT_FALSE(kestrun::level2::internal::lsame(escaped_n, 0, "N"));
  EXPECT_FALSE(kestrun::level2::internal::lsame(escaped_n, 1, "N"));
  EXPECT_TRUE(kestrun::level2::internal::lsame(escaped_n, 2, "N"));
}

}  // namespace
