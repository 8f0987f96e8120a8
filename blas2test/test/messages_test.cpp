// The message catalogue as smessg writes it.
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
    const auto which = static_cast<message>(number);

    smessg(files_, 0, which);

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
    EXPECT_EQ(joined, message_text(which));
  }
}

TEST_F(Messages, PromptReadsExactly) {
  smessg(files_, 0, message::prompt);

  EXPECT_EQ(output_.str(),
            " ENTER NAME AND UNIT NUMBER OF FILE CONTAINING NAMES OF SUBPROGRAMS AND \n"
            " SUMMARY FILES.  ONE ITEM PER LINE, PLEASE.\n"
            "\n");
}

TEST_F(Messages, ConnectedSummaryUnitGetsTheLinesWithoutEmptyLine) {
  ASSERT_TRUE(files_.open(9, "summary.txt", file_status::unknown));

  smessg(files_, 9, message::summary_not_opened);
  files_.close(9, close_mode::keep);

  EXPECT_EQ(output_.str(), "");
  EXPECT_EQ(scratch_.read("summary.txt"),
            " THE SUMMARY FILE OF ACTIVE TESTS CANNOT BE OPENED WITH 'UNKOWN' STATUS. \n"
            " THIS FILE SHOULD NOT BE PRESENT ON THE SYSTEM.\n");
}

TEST_F(Messages, UnconnectedUnusableOrStandardSummaryUnitFallsBackToStandardOutput) {
  // Units 5 and 6 are connected, to the standard streams, yet never a summary file.
  for (const int unit : {0, 9, -4, 250, standard_input_unit, standard_output_unit}) {
    SCOPED_TRACE(unit);
    output_.str("");

    smessg(files_, unit, message::file_lines_short);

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

// The three statuses the program opens files with, as the names file (old),
// the snapshot file (new) and the summary file (unknown) use them.
TEST_F(Messages, OpenStatusesCreateAndRefuseAsTheirFilesNeed) {
  scratch_.write("exists.txt", "x\n");
  struct status_case {
    const char* name;
    file_status status;
    bool opened;
    bool exists_after;
  };
  const status_case cases[] = {
      {"exists.txt", file_status::old_file, true, true},
      {"missing1.txt", file_status::old_file, false, false},
      {"exists.txt", file_status::new_file, false, true},
      {"missing2.txt", file_status::new_file, true, true},
      {"exists.txt", file_status::unknown, true, true},
      {"missing3.txt", file_status::unknown, true, true},
  };
  for (const status_case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.name << " status " << static_cast<int>(c.status));

    EXPECT_EQ(files_.open(15, c.name, c.status), c.opened);

    EXPECT_EQ(files_.connected(15), c.opened);
    EXPECT_EQ(std::filesystem::exists(scratch_.file(c.name)), c.exists_after);
    files_.close(15, close_mode::keep);
  }
  EXPECT_EQ(scratch_.read("exists.txt"), "x\n");
}

}  // namespace
}  // namespace kestrun::blas2test
