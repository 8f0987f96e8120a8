// The unit table: statuses OLD, NEW and UNKNOWN, closing with and without
// deletion (of regular files only), telling whether two names name one file,
// reading to the end of a file within the record limit, writing from the
// start, and failed writes.
#include "blas2test/file_units.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "test_support/scratch_directory.h"

namespace kestrun::blas2test {
namespace {

// Every test gets a directory of its own and a unit table that resolves relative names against it.
// files_ is declared last because it is built from the two streams and the path of scratch_;
// members are destroyed in reverse order, so the table goes before what it was built from.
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
    // A case can leave f.txt behind, written here or created by open, and the cases that need a
    // missing file would otherwise find it.
    std::filesystem::remove(scratch_.file("f.txt"));
    if (c.file_exists) {
      scratch_.write("f.txt", "kept\n");
    }

    EXPECT_EQ(files_.open(10, "f.txt   ", c.status), c.opens);

    EXPECT_EQ(files_.connected(10), c.opens);
    // A failed open neither creates nor removes the file.
    EXPECT_EQ(std::filesystem::exists(scratch_.file("f.txt")), c.file_exists || c.opens);
    if (c.file_exists) {
      // Opening alone must not truncate: the text survives status unknown as well as a refused
      // new_file.
      EXPECT_EQ(scratch_.read("f.txt"), "kept\n");
    }
    // Frees unit 10, so that connected(10) in the next case tells only of that case's open. After
    // a failed open the call does nothing.
    files_.close(10, close_mode::keep);
  }
}

// Units 1 to 99 can be used, as the two ends checked below show; 0, -3 and 100 lie outside, and
// the two standard units already belong to the streams.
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
  // new_file does not mind that f.txt is missing, so it is the missing parent directory that makes
  // this open fail.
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

// A fifo, a symbolic link and a name that has come to stand for another file can all be opened,
// but closing with remove must leave each name in place. Deleting by name alone would fail all
// three cases.
TEST_F(FileUnits, RemovingDeletesOnlyTheRegularFileThatWasOpened) {
  ASSERT_EQ(::mkfifo(scratch_.file("fifo").c_str(), 0600), 0);
  scratch_.write("target.txt", "kept\n");
  std::filesystem::create_symlink("target.txt", scratch_.file("link"));
  scratch_.write("replaced.txt", "first\n");
  scratch_.write("other.txt", "second\n");

  for (const char* name : {"fifo", "link", "replaced.txt"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(files_.open(15, name, file_status::old_file));
    if (std::string_view(name) == "replaced.txt") {
      // Another file takes the name while the first one is connected.
      std::filesystem::rename(scratch_.file("other.txt"), scratch_.file("replaced.txt"));
    }

    files_.close(15, close_mode::remove);

    EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(scratch_.file(name))));
  }
  EXPECT_EQ(scratch_.read("target.txt"), "kept\n");
  EXPECT_EQ(scratch_.read("replaced.txt"), "second\n");
}

TEST_F(FileUnits, SameFileThroughLinksAndSpellings) {
  scratch_.write("a.txt", "a\n");
  scratch_.write("b.txt", "b\n");
  std::filesystem::create_symlink("a.txt", scratch_.file("a_link"));
  std::filesystem::create_hard_link(scratch_.file("a.txt"), scratch_.file("a_hard"));
  std::filesystem::create_directory(scratch_.file("sub"));
  // The link leads to a file that does not exist yet, so new.txt and dangling can be matched only
  // by following the link, not by comparing existing files.
  std::filesystem::create_symlink("new.txt", scratch_.file("dangling"));
  const std::string up = "../" + scratch_.path().filename().string() + "/";
  struct same_case {
    std::string first;
    std::string second;
    bool same;
  };
  // Where the file exists, its identity settles the answer, also for the hard link. For new.txt
  // there is nothing to identify, so the resolved directory and the last name must decide:
  // sub/new.txt and new.txt share the name but not the directory.
  const same_case cases[] = {
      {"a.txt", "a.txt   ", true},       {"a.txt", "./a.txt", true},
      {"a.txt", up + "a.txt", true},     {"a.txt", "sub/../a.txt", true},
      {"a.txt", "a_link", true},         {"a.txt", "a_hard", true},
      {"a.txt", "b.txt", false},         {"a.txt", "new.txt", false},
      {"new.txt", "./new.txt", true},    {"new.txt", up + "sub/../new.txt", true},
      {"new.txt", "dangling", true},     {"new.txt", "other_new.txt", false},
      {"sub/new.txt", "new.txt", false}, {"", "", false},
      {"   ", "a.txt", false},
  };
  for (const same_case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "'" << c.first << "' and '" << c.second << "'");

    EXPECT_EQ(files_.same_file(c.first, c.second), c.same);
    EXPECT_EQ(files_.same_file(c.second, c.first), c.same);
  }
  EXPECT_FALSE(std::filesystem::exists(scratch_.file("new.txt")));
}

TEST_F(FileUnits, RecordsLongerThanTheLimitAreNotKept) {
  const std::string at_limit(longest_record, 'x');
  // The first record holds longest_record characters plus a carriage return, which is dropped and
  // does not count against the limit. The second is one character over.
  scratch_.write("long.txt", at_limit + "\r\n" + at_limit + "y\nnever read\n");
  ASSERT_TRUE(files_.open(20, "long.txt", file_status::old_file));

  EXPECT_EQ(files_.read_line(20), at_limit);
  try {
    files_.read_line(20);
    FAIL() << "a record over the limit must throw";
  } catch (const record_too_long& failure) {
    EXPECT_EQ(failure.unit(), 20);
  }

  // Standard input obeys the same limit, also for a last record that no newline ends.
  std::istringstream input(at_limit + "\n" + at_limit + "yz");
  file_units standard(input, output_, scratch_.path());
  EXPECT_EQ(standard.read_line(standard_input_unit), at_limit);
  EXPECT_THROW(standard.read_line(standard_input_unit), record_too_long);
}

TEST_F(FileUnits, ReadsRecordsUntilTheEndOfTheFile) {
  // Four records: a carriage return before the newline is dropped, an empty line counts, trailing
  // blanks stay, and text after the last newline is a record too.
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
  // These 54 bytes are more than the 12 written below, so without truncation the end of the old
  // text would follow the new lines.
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

  // Unit 9 is still connected to a.txt; the second open has to finish that file and move the unit
  // to b.txt.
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
}

// Under a file-size limit of 12 bytes, writes a 9-byte record and then one
// that fits only in part; exits with the unit of the failed write.
[[noreturn]] void write_beyond_the_file_size_limit(file_units& files) {
  // The default action of SIGXFSZ ends the process. With the signal ignored, a write at the limit
  // returns an error, which write_line can turn into write_failed.
  std::signal(SIGXFSZ, SIG_IGN);
  const rlimit limit{12, 12};
  ::setrlimit(RLIMIT_FSIZE, &limit);
  files.open(34, "limited.txt", file_status::new_file);
  // Leaves 12 - 9 = 3 bytes, while the next record needs 13 with its newline, so the system can
  // take only its first 3.
  files.write_line(34, "eight...");
  try {
    files.write_line(34, "only in part");
  } catch (const write_failed& failure) {
    // The exit code carries the unit to the parent. std::exit does not destroy the fixture, so the
    // scratch directory stays for the parent to read.
    std::exit(failure.unit());
  }
  std::exit(0);
}

TEST_F(FileUnits, RecordBeyondTheFileSizeLimitFailsAndIsTakenBack) {
  // In a child process, where the limit and the ignored signal stay.
  EXPECT_EXIT(write_beyond_the_file_size_limit(files_), ::testing::ExitedWithCode(34), "");

  EXPECT_EQ(scratch_.read("limited.txt"), "eight...\n");
}

// Several records in one write: under the file-size limit they reach the
// file together or, taken back, not at all; a file that cannot take the
// report of a run in progress is left as it was by replace.
[[noreturn]] void write_records_beyond_the_file_size_limit(file_units& files) {
  std::signal(SIGXFSZ, SIG_IGN);
  const rlimit limit{20, 20};
  ::setrlimit(RLIMIT_FSIZE, &limit);
  files.open(34, "limited.txt", file_status::new_file);
  files.write_lines(34, std::vector<std::string>{"one", "two"});
  // 64 bytes exceed the limit of 20, so this must fail; replace reports that by its result, not by
  // throwing.
  const bool replaced = files.replace("kept.txt", std::string(64, 'x'));
  try {
    // The file holds 8 bytes and these records need 6 + 5 + 5 = 16, which makes 24. The first two
    // would fit, at 19 bytes, so finding neither afterwards shows that the whole batch was taken
    // back and not just the record that failed.
    files.write_lines(34, std::vector<std::string>{"three", "four", "five"});
  } catch (const write_failed& failure) {
    std::exit(replaced ? 1 : failure.unit());
  }
  std::exit(0);
}

TEST_F(FileUnits, RecordsWrittenTogetherAreTakenBackTogether) {
  scratch_.write("kept.txt", "the earlier file\n");

  EXPECT_EXIT(write_records_beyond_the_file_size_limit(files_), ::testing::ExitedWithCode(34), "");

  EXPECT_EQ(scratch_.read("limited.txt"), "one\ntwo\n");
  EXPECT_EQ(scratch_.read("kept.txt"), "the earlier file\n");
  for (const auto& entry : std::filesystem::directory_iterator(scratch_.path())) {
    EXPECT_FALSE(entry.path().filename().string().starts_with(".kept.txt")) << entry.path();
  }
}

TEST_F(FileUnits, ReplaceWritesTheWholeFileAndRefusesWhatIsNotARegularFile) {
  scratch_.write("report.xml", "old\n");
  // The check of the mode below shows that replace carries the old file's permissions over.
  ASSERT_EQ(::chmod(scratch_.file("report.xml").c_str(), 0640), 0);
  ASSERT_EQ(::mkfifo(scratch_.file("fifo").c_str(), 0600), 0);
  std::filesystem::create_directory(scratch_.file("directory"));

  EXPECT_TRUE(files_.replace("report.xml", "new\n"));
  EXPECT_TRUE(files_.replace("fresh.xml", "fresh\n"));
  EXPECT_FALSE(files_.replace("fifo", "x"));
  EXPECT_FALSE(files_.replace("directory", "x"));
  // The length 12 keeps the NUL and the x in the string. Cut at the NUL, the name would be
  // report.xml, whose text would then be replaced.
  EXPECT_FALSE(files_.replace(std::string("report.xml\0x", 12), "x"));

  EXPECT_EQ(scratch_.read("report.xml"), "new\n");
  EXPECT_EQ(std::filesystem::status(scratch_.file("report.xml")).permissions() &
                std::filesystem::perms::all,
            std::filesystem::perms(0640));
  EXPECT_EQ(scratch_.read("fresh.xml"), "fresh\n");
  EXPECT_TRUE(files_.begins_with("report.xml", "ne"));
  EXPECT_FALSE(files_.begins_with("report.xml", "old"));
  EXPECT_FALSE(files_.begins_with("fifo", ""));
  EXPECT_TRUE(files_.regular_or_absent("report.xml"));
  EXPECT_TRUE(files_.regular_or_absent("missing.xml"));
  EXPECT_FALSE(files_.regular_or_absent("fifo"));
  EXPECT_FALSE(files_.regular_or_absent("directory"));
}

TEST_F(FileUnits, RemoveRegularDeletesOnlyARegularFile) {
  scratch_.write("regular.txt", "x\n");
  scratch_.write("target.txt", "x\n");
  std::filesystem::create_symlink("target.txt", scratch_.file("link"));
  ASSERT_EQ(::mkfifo(scratch_.file("fifo").c_str(), 0600), 0);

  EXPECT_TRUE(files_.remove_regular("regular.txt"));
  // The link is judged as itself; that it leads to a regular file does not count.
  EXPECT_FALSE(files_.remove_regular("link"));
  EXPECT_FALSE(files_.remove_regular("fifo"));
  EXPECT_FALSE(files_.remove_regular("missing.txt"));

  EXPECT_FALSE(std::filesystem::exists(scratch_.file("regular.txt")));
  EXPECT_TRUE(std::filesystem::is_symlink(scratch_.file("link")));
  EXPECT_TRUE(std::filesystem::exists(scratch_.file("target.txt")));
  EXPECT_TRUE(std::filesystem::is_fifo(scratch_.file("fifo")));
}

TEST_F(FileUnits, NameHoldingANulByteNamesNothing) {
  scratch_.write("summary.txt", "x\n");
  const std::string with_nul("summary.txt\0x", 13);

  EXPECT_FALSE(file_units::pathable(with_nul));
  EXPECT_TRUE(file_units::pathable("summary.txt"));
  EXPECT_FALSE(files_.open(20, with_nul, file_status::unknown));
  EXPECT_FALSE(files_.same_file(with_nul, "summary.txt"));
}

TEST_F(FileUnits, LockIsRefusedWhileAnotherOpenFileHoldsIt) {
  scratch_.write("summary.txt", "held\n");
  ASSERT_TRUE(files_.open(20, "summary.txt", file_status::unknown));
  // Both units are opened by this one process, so the lock has to belong to the open file. A lock
  // owned by the process, such as a POSIX record lock, would be granted to both.
  ASSERT_TRUE(files_.open(21, "summary.txt", file_status::unknown));

  EXPECT_TRUE(files_.lock(20));
  EXPECT_FALSE(files_.lock(21));
  EXPECT_FALSE(files_.lock(22));  // not connected
  files_.close(20, close_mode::keep);
  EXPECT_TRUE(files_.lock(21));

  // This is no query: it cuts the file to nothing, as the read below confirms.
  EXPECT_TRUE(files_.empty(21));
  EXPECT_EQ(scratch_.read("summary.txt"), "");
  files_.close(21, close_mode::keep);
}

}  // namespace
}  // namespace kestrun::blas2test
