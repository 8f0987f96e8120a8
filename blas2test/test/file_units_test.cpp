// The unit table: statuses OLD, NEW and UNKNOWN, closing with and without
// deletion, reading to the end of a file, writing from the start.
#include "blas2test/file_units.h"

#include <gtest/gtest.h>

#include <sstream>

#include "test_support/scratch_directory.h"

namespace kestrun::blas2test {
namespace {

class FileUnits : public ::testing::Test {
 protected:
  std::istringstream input_{"first line\nsecond\n"};
  std::ostringstream output_;
  test_support::scratch_directory scratch_;
  file_units files_{input_, output_, scratch_.path()};
};

TEST_F(FileUnits, StatusDecidesWhetherTheFileMayOrMustExist) {
  struct open_case {
    file_status status;
    bool file_exists;
    bool opens;
  };
  const open_case cases[] = {
      {file_status::old_file, true, true},  {file_status::old_file, false, false},
      {file_status::new_file, true, false}, {file_status::new_file, false, true},
      {file_status::unknown, true, true},   {file_status::unknown, false, true},
  };
  for (const open_case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "status " << static_cast<int>(c.status) << ", exists " << c.file_exists);
    std::filesystem::remove(scratch_.file("f.txt"));
    if (c.file_exists) {
      scratch_.write("f.txt", "kept\n");
    }

    EXPECT_EQ(files_.open(10, "f.txt   ", c.status), c.opens);

    EXPECT_EQ(files_.connected(10), c.opens);
    // A failed open neither creates nor removes the file.
    EXPECT_EQ(std::filesystem::exists(scratch_.file("f.txt")), c.file_exists || c.opens);
    if (c.file_exists) {
      EXPECT_EQ(scratch_.read("f.txt"), "kept\n");
    }
    files_.close(10, close_mode::keep);
  }
}

TEST_F(FileUnits, UnusableAndStandardUnitsCannotBeOpened) {
  for (const int unit : {0, -3, 100, standard_input_unit, standard_output_unit}) {
    SCOPED_TRACE(unit);

    EXPECT_FALSE(files_.open(unit, "g.txt", file_status::unknown));
  }
  EXPECT_FALSE(std::filesystem::exists(scratch_.file("g.txt")));
  EXPECT_TRUE(file_units::usable(1));
  EXPECT_TRUE(file_units::usable(99));
  EXPECT_FALSE(file_units::usable(0));
  EXPECT_FALSE(file_units::usable(100));
}

TEST_F(FileUnits, BlankNameAndDirectoryAreNotOpened) {
  std::filesystem::create_directory(scratch_.file("d"));

  EXPECT_FALSE(files_.open(11, "    ", file_status::unknown));
  EXPECT_FALSE(files_.open(11, "d", file_status::old_file));
  EXPECT_FALSE(files_.open(11, "missing/dir/f.txt", file_status::new_file));
  EXPECT_FALSE(files_.connected(11));
}

TEST_F(FileUnits, CloseKeepsOrDeletesTheFile) {
  ASSERT_TRUE(files_.open(12, "keep.txt", file_status::new_file));
  ASSERT_TRUE(files_.open(13, "gone.txt", file_status::new_file));

  files_.close(12, close_mode::keep);
  files_.close(13, close_mode::remove);
  files_.close(14, close_mode::remove);  // not connected: nothing happens

  EXPECT_TRUE(std::filesystem::exists(scratch_.file("keep.txt")));
  EXPECT_FALSE(std::filesystem::exists(scratch_.file("gone.txt")));
  EXPECT_FALSE(files_.connected(12));
}

TEST_F(FileUnits, ReadsRecordsUntilTheEndOfTheFile) {
  scratch_.write("r.txt", "one\r\n\ntwo  \nlast without end");
  ASSERT_TRUE(files_.open(20, "r.txt", file_status::old_file));

  EXPECT_EQ(files_.read_line(20), "one");
  EXPECT_EQ(files_.read_line(20), "");
  EXPECT_EQ(files_.read_line(20), "two  ");
  EXPECT_EQ(files_.read_line(20), "last without end");
  EXPECT_EQ(files_.read_line(20), std::nullopt);
  EXPECT_EQ(files_.read_line(20), std::nullopt);
  EXPECT_EQ(files_.read_line(21), std::nullopt);  // not connected
}

TEST_F(FileUnits, StandardUnitsAreTheStreams) {
  EXPECT_TRUE(files_.connected(standard_input_unit));
  EXPECT_TRUE(files_.connected(standard_output_unit));

  files_.write_line(standard_output_unit, " HELLO");

  EXPECT_EQ(files_.read_line(standard_input_unit), "first line");
  EXPECT_EQ(files_.read_line(standard_input_unit), "second");
  EXPECT_EQ(files_.read_line(standard_input_unit), std::nullopt);
  EXPECT_EQ(output_.str(), " HELLO\n");
}

TEST_F(FileUnits, WritingReplacesWhatALongerFileHeld) {
  scratch_.write("s.txt", "an old line that is long\nand a second one\nand a third\n");
  ASSERT_TRUE(files_.open(9, "s.txt", file_status::unknown));

  files_.write_line(9, " NEW");
  files_.write_line(9, " LINES");
  files_.close(9, close_mode::keep);

  EXPECT_EQ(scratch_.read("s.txt"), " NEW\n LINES\n");
}

TEST_F(FileUnits, ReopeningAConnectedUnitClosesItFirst) {
  ASSERT_TRUE(files_.open(9, "a.txt", file_status::new_file));
  files_.write_line(9, "a");

  ASSERT_TRUE(files_.open(9, "b.txt", file_status::new_file));
  files_.write_line(9, "b");
  files_.close(9, close_mode::keep);

  EXPECT_EQ(scratch_.read("a.txt"), "a\n");
  EXPECT_EQ(scratch_.read("b.txt"), "b\n");
}

TEST_F(FileUnits, FailedWritesThrowWithTheUnit) {
  try {
    files_.write_line(33, "nowhere");
    FAIL() << "writing to an unconnected unit must throw";
  } catch (const write_failed& failure) {
    EXPECT_EQ(failure.unit(), 33);
  }

  if (std::filesystem::exists("/dev/full")) {
    file_units devices(input_, output_);
    ASSERT_TRUE(devices.open(34, "/dev/full", file_status::old_file));
    EXPECT_THROW(devices.write_line(34, "no space"), write_failed);
  }
}

}  // namespace
}  // namespace kestrun::blas2test
