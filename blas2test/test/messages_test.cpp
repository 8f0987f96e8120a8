// The message catalogue as smessg writes it, and the status codes of sopen.
#include "blas2test/messages.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "test_support/scratch_directory.h"
#include "test_support/text_lines.h"

namespace kestrun::blas2test {
namespace {

using test_support::lines_of;

class Messages : public ::testing::Test {
 protected:
  std::istringstream input_;
  std::ostringstream output_;
  test_support::scratch_directory scratch_;
  file_units files_{input_, output_, scratch_.path()};
};

// The line lengths of every message, the blank at each break counted at the
// end of one line and the start of the next.
TEST_F(Messages, EachMessageWrapsIntoItsKnownLines) {
  const std::vector<std::vector<std::size_t>> lengths = {
      {68, 67, 30}, {72, 52}, {70, 66}, {71, 21}, {72, 8}, {72, 43}, {71, 66, 8}, {73, 47},
  };
  for (int number = 1; number <= 8; ++number) {
    SCOPED_TRACE(number);
    output_.str("");
    const std::array<int, 1> standard_output{0};

    smessg(files_, standard_output, 1, number);

    std::vector<std::string> lines = lines_of(output_.str());
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "");  // the empty line after a message on standard output
    lines.pop_back();
    std::vector<std::size_t> measured;
    std::string joined;
    for (std::size_t k = 0; k < lines.size(); ++k) {
      measured.push_back(lines[k].size());
      joined += k == 0 ? lines[k] : lines[k].substr(1);
      if (k + 1 < lines.size()) {
        EXPECT_EQ(lines[k].back(), ' ');
        EXPECT_EQ(lines[k + 1].front(), ' ');
      }
    }
    EXPECT_EQ(measured, lengths[number - 1]);
    EXPECT_EQ(joined, message_text(number));
  }
}

TEST_F(Messages, PromptReadsExactly) {
  const std::array<int, 3> units{0, 0, 0};

  smessg(files_, units, 3, 6);

  EXPECT_EQ(output_.str(),
            " ENTER NAME AND UNIT NUMBER OF FILE CONTAINING NAMES OF SUBPROGRAMS AND \n"
            " SUMMARY FILES.  ONE ITEM PER LINE, PLEASE.\n"
            "\n");
}

TEST_F(Messages, ConnectedSummaryUnitGetsTheLinesWithoutEmptyLine) {
  int error = -1;
  sopen(files_, 9, "summary.txt", 3, error);
  ASSERT_EQ(error, 0);
  const std::array<int, 3> units{7, 8, 9};

  smessg(files_, units, 3, 8);
  files_.close(9, close_mode::keep);

  EXPECT_EQ(output_.str(), "");
  EXPECT_EQ(scratch_.read("summary.txt"),
            " THE SUMMARY FILE OF ACTIVE TESTS CANNOT BE OPENED WITH 'UNKOWN' STATUS. \n"
            " THIS FILE SHOULD NOT BE PRESENT ON THE SYSTEM.\n");
}

TEST_F(Messages, UnconnectedUnusableOrStandardSummaryUnitFallsBackToStandardOutput) {
  // Units 5 and 6 are connected, to the standard streams, yet never a summary file.
  for (const std::array<int, 1> units :
       {std::array<int, 1>{9}, std::array<int, 1>{-4}, std::array<int, 1>{250},
        std::array<int, 1>{standard_input_unit}, std::array<int, 1>{standard_output_unit}}) {
    SCOPED_TRACE(units[0]);
    output_.str("");

    smessg(files_, units, 1, 5);

    EXPECT_EQ(output_.str(),
              " ABNORNAL OR EARLY END-OF-FILE WHILE READING NAMES OF FILES FOR SUMMARY \n"
              " OUTPUT.\n\n");
  }
}

TEST(WrapMessage, TextWithoutBlanksIsCutAtSeventyThreeCharacters) {
  const std::string text = " " + std::string(100, 'x');

  const std::vector<std::string_view> lines = wrap_message(text);

  ASSERT_EQ(lines.size(), 2U);
  EXPECT_EQ(lines[0], text.substr(0, 73));
  EXPECT_EQ(lines[1], text.substr(72));  // the cut character also begins the next line
}

TEST(WrapMessage, TrailingBlanksAndShortTexts) {
  EXPECT_EQ(wrap_message(" SHORT TEXT     "), std::vector<std::string_view>{" SHORT TEXT"});
  EXPECT_TRUE(wrap_message("     ").empty());
}

TEST_F(Messages, SopenStatusCodes) {
  scratch_.write("exists.txt", "x\n");
  struct code_case {
    const char* name;
    int code;
    int error;
    bool exists_after;
  };
  const code_case cases[] = {
      {"exists.txt", 1, 0, true},    {"missing1.txt", 1, 1, false}, {"exists.txt", 2, 1, true},
      {"missing2.txt", 2, 0, true},  {"exists.txt", 3, 0, true},    {"missing3.txt", 3, 0, true},
      {"missing4.txt", 4, 1, false}, {"exists.txt", 0, 1, true},
  };
  for (const code_case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.name << " code " << c.code);
    int error = -1;

    sopen(files_, 15, c.name, c.code, error);

    EXPECT_EQ(error, c.error);
    EXPECT_EQ(files_.connected(15), c.error == 0);
    EXPECT_EQ(std::filesystem::exists(scratch_.file(c.name)), c.exists_after);
    files_.close(15, close_mode::keep);
  }
  EXPECT_EQ(scratch_.read("exists.txt"), "x\n");
}

}  // namespace
}  // namespace kestrun::blas2test
