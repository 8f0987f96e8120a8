// Sequential text files addressed by unit number: the only code of the
// conformance program that touches the file system or the standard streams.
//
// Unit 5 is standard input and unit 6 standard output; they are always
// connected and are never opened or closed. Usable units for files are 1 to 99
// except 5 and 6 (see usable()). File names are taken with trailing blanks
// removed and, when relative, resolved against the base directory given at
// construction (the current directory by default), so tests can point the
// program at a scratch directory.
//
// Records are read in bounded memory: a record longer than longest_record
// characters is not kept but reported (record_too_long), so that no input, a
// file without line ends included, can exhaust memory. Only regular files are
// ever deleted.
#ifndef KESTRUN_BLAS2TEST_FILE_UNITS_H
#define KESTRUN_BLAS2TEST_FILE_UNITS_H

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kestrun::blas2test {

inline constexpr int standard_input_unit = 5;
inline constexpr int standard_output_unit = 6;

enum class file_status {
  old_file,  // must exist; connected unchanged
  new_file,  // must not exist; created
  unknown,   // connected if it exists, created otherwise
};

enum class close_mode { keep, remove };

// The longest record read_line takes, without its line end: far more than any
// field of the control input reaches (column 134).
inline constexpr std::size_t longest_record = 65536;

// Thrown by write_line when a record cannot be written; the driver ends the
// run in an orderly way when it sees it. unit() tells which unit failed.
class write_failed : public std::runtime_error {
 public:
  explicit write_failed(int unit);
  int unit() const { return unit_; }

 private:
  int unit_;
};

// Thrown by read_line when a record is longer than longest_record; the driver
// ends the run in an orderly way when it sees it. unit() tells which unit.
class record_too_long : public std::runtime_error {
 public:
  explicit record_too_long(int unit);
  int unit() const { return unit_; }

 private:
  int unit_;
};

class file_units {
 public:
  file_units(std::istream& standard_input, std::ostream& standard_output,
             std::filesystem::path base_directory = {});
  ~file_units();
  file_units(const file_units&) = delete;
  file_units& operator=(const file_units&) = delete;

  // Whether `unit` can name a file or a standard stream at all.
  static bool usable(int unit);
  // Whether a file or standard stream is connected to `unit` now.
  bool connected(int unit) const;

  // Connects `name` (trailing blanks ignored) to `unit` for reading and
  // writing. A file connected and then written is written from its start;
  // what it held before is replaced. Returns false, with the unit left
  // unconnected and nothing created or removed, on any failure: unusable or
  // standard unit, missing file for old_file, existing file for new_file, a
  // file that cannot be created, a name that is not pathable. A unit already
  // connected is closed first. A FIFO opened old_file is read from its write
  // end's writers only: when the last writer closes, reading meets the end of
  // the file (the program holds no write end of its own).
  bool open(int unit, std::string_view name, file_status status);

  // Whether the system can take `name` (trailing blanks ignored) as a path:
  // false for a name holding a NUL byte, which would end the path early.
  // open, same_file and replace refuse such names.
  static bool pathable(std::string_view name);

  // Takes an exclusive advisory lock (flock) on the file connected to `unit`
  // without waiting; false when another open file holds one (another run),
  // or the unit is not connected to a file. The lock ends with the file's
  // last descriptor, the unit's close included.
  bool lock(int unit);

  // Empties the regular file connected to `unit` now, rather than at its
  // first write; other files are left as they are. False when it fails.
  bool empty(int unit);

  // Whether `name` names nothing yet or a regular file (through symbolic
  // links): false for a directory, FIFO, device or socket.
  bool regular_or_absent(std::string_view name) const;

  // Deletes `name` when it is a regular file (not through a symbolic link);
  // anything else is left alone. False when nothing was deleted.
  bool remove_regular(std::string_view name) const;

  // Whether `name` is a regular file whose contents begin with `prefix`.
  bool begins_with(std::string_view name, std::string_view prefix) const;

  // Replaces the file `name` with `contents` as a whole: written to a new
  // temporary file in the same folder and renamed over `name`, so that a
  // reader sees the old file or the new one, never a part. False when
  // anything fails; the temporary file is removed then and `name` is as it
  // was.
  bool replace(std::string_view name, std::string_view contents) const;

  // Disconnects `unit`, keeping or removing its file. Removing deletes only
  // a regular file, and only while its name still names the connected file:
  // a device, directory, FIFO, socket or symbolic link is never deleted.
  // Failures are ignored; closing an unconnected unit does nothing.
  void close(int unit, close_mode mode);

  // Whether names `first` and `second` (trailing blanks ignored, resolved as
  // open resolves them) name the same file: the same device and inode when
  // both exist (through symbolic and hard links alike), the same resolved
  // path when neither exists yet ("./a" and "a"). A blank name names nothing.
  bool same_file(std::string_view first, std::string_view second) const;

  // The next record of `unit` without its line end, or nothing at the end of
  // the file (or when the unit is not connected). Reads in linear time and
  // keeps at most longest_record characters: a longer record throws
  // record_too_long.
  std::optional<std::string> read_line(int unit);

  // Writes `line` as one record. Throws write_failed when the unit is not
  // connected or the write fails; a record that reached a regular file only
  // in part (a full disk, a file-size limit) is taken back, so the file ends
  // with whole records.
  void write_line(int unit, std::string_view line);

  // Writes `lines` as records, as write_line would one by one, but to a file
  // in one write: they reach it together or, taken back, not at all.
  void write_lines(int unit, std::span<const std::string> lines);

  // While a sink is set for `unit`, every line written on it is handed to the
  // sink, and also written to the unit only when `also_write` is true (a
  // diverted unit need not be connected). An empty sink removes it. The
  // driver uses this to collect a kernel's records and to pass the records of
  // a child process to the parent.
  using line_sink = std::function<void(std::string_view line)>;
  void set_line_sink(int unit, line_sink sink, bool also_write);

 private:
  void write_unhooked(int unit, std::string_view line);
  bool open_fifo(int unit, const std::filesystem::path& path);
  struct hook {
    line_sink sink;
    bool also_write = true;
  };
  struct connection;
  // `name` as open finds it: relative names below the base directory.
  std::filesystem::path resolved(std::string_view name) const;

  std::istream& standard_input_;
  std::ostream& standard_output_;
  std::filesystem::path base_directory_;
  std::map<int, std::unique_ptr<connection>> table_;
  std::map<int, hook> hooks_;
};

}  // namespace kestrun::blas2test

#endif  // KESTRUN_BLAS2TEST_FILE_UNITS_H
