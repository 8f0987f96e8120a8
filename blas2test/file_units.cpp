// The unit table: sequential text files connected to unit numbers, on POSIX
// file descriptors, beside the two standard streams.
#include "blas2test/file_units.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <istream>
#include <ostream>
#include <string>
#include <utility>

namespace kestrun::blas2test {

namespace {

constexpr int highest_unit = 99;

std::string_view without_trailing_blanks(std::string_view name) {
  const std::size_t last = name.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string_view{} : name.substr(0, last + 1);
}

// Writes as much of `bytes` as the file takes, retrying after interruptions
// and short writes; returns the number of bytes written.
std::size_t write_all(int descriptor, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t written = ::write(descriptor, bytes.data() + done, bytes.size() - done);
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written <= 0) {
      break;
    }
    done += static_cast<std::size_t>(written);
  }
  return done;
}

// Appends `piece` to the record being read; false when the record would grow
// beyond what within_limit can accept (longest_record and a carriage return).
bool append_bounded(std::string& record, std::string_view piece) {
  if (piece.size() > longest_record + 1 - record.size()) {
    return false;
  }
  record.append(piece);
  return true;
}

// Ends a record read without its line end: a line end of "\r\n" counts as
// "\n", so names files written on other systems read the same. False when the
// record is longer than longest_record.
bool within_limit(std::string& record) {
  if (!record.empty() && record.back() == '\r') {
    record.pop_back();
  }
  return record.size() <= longest_record;
}

bool same_inode(const struct stat& first, const struct stat& second) {
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// Where a file that does not exist yet would be created when `path` is
// opened: dangling symbolic links followed (a bounded number of them, as the
// system does), then made absolute, the existing directories resolved and
// "." and ".." removed.
std::filesystem::path creation_path(std::filesystem::path path) {
  constexpr int link_hops = 40;
  std::error_code error;
  for (int hop = 0; hop < link_hops && std::filesystem::is_symlink(path, error); ++hop) {
    const std::filesystem::path target = std::filesystem::read_symlink(path, error);
    if (error) {
      break;
    }
    path = target.is_absolute() ? target : path.parent_path() / target;
  }
  path = std::filesystem::absolute(path, error);
  const std::filesystem::path resolved = std::filesystem::weakly_canonical(path, error);
  return error ? path.lexically_normal() : resolved;
}

}  // namespace

// One connected file. Reading starts at the beginning of the file; the first
// write empties a regular file first, so what it held before is replaced.
struct file_units::connection {
  std::filesystem::path path;
  int descriptor = -1;
  // Whether the file may hold something that the first write must remove:
  // false only for a file this connection created.
  bool may_hold_contents = true;
  std::array<char, 4096> read_buffer;
  std::size_t read_position = 0;
  std::size_t read_count = 0;
  bool read_at_end = false;

  connection(std::filesystem::path file_path, int fd, bool created)
      : path(std::move(file_path)), descriptor(fd), may_hold_contents(!created) {}
  ~connection() {
    if (descriptor >= 0) {
      ::close(descriptor);
    }
  }
  connection(const connection&) = delete;
  connection& operator=(const connection&) = delete;

  enum class read_status { record, end_of_file, too_long };

  // Scans each byte once; at most longest_record + 1 of them are kept.
  read_status read_line(std::string& record) {
    record.clear();
    bool started = false;
    for (;;) {
      if (read_position == read_count && !fill_read_buffer()) {
        break;
      }
      const char* start = read_buffer.data() + read_position;
      const std::size_t available = read_count - read_position;
      const char* end = static_cast<const char*>(std::memchr(start, '\n', available));
      const std::size_t length = end != nullptr ? static_cast<std::size_t>(end - start) : available;
      started = true;
      if (!append_bounded(record, {start, length})) {
        return read_status::too_long;
      }
      read_position += length;
      if (end != nullptr) {
        ++read_position;
        break;
      }
    }
    if (!started) {  // a last line without its line end still counts
      return read_status::end_of_file;
    }
    return within_limit(record) ? read_status::record : read_status::too_long;
  }

  // Writes whole records, each with its line end, in one write.
  bool write_records(std::string_view records) {
    if (may_hold_contents) {
      struct stat info {};
      if (::fstat(descriptor, &info) != 0) {
        return false;
      }
      // Devices and pipes have nothing to replace; an empty file neither.
      if (S_ISREG(info.st_mode) && info.st_size > 0 &&
          (::ftruncate(descriptor, 0) != 0 || ::lseek(descriptor, 0, SEEK_SET) != 0)) {
        return false;
      }
      may_hold_contents = false;
    }
    const std::size_t written = write_all(descriptor, records);
    if (written == records.size()) {
      return true;
    }
    take_back(written);
    return false;
  }

  bool write_line(std::string_view line) {
    // Line and line end in one write, so every record reaches the file at once.
    std::string record;
    record.reserve(line.size() + 1);
    record.append(line);
    record.push_back('\n');
    return write_records(record);
  }

  // Whether deleting `path` would delete the connected file, and that file is
  // a regular one.
  bool removable() const {
    struct stat opened {};
    struct stat named {};
    return ::fstat(descriptor, &opened) == 0 && S_ISREG(opened.st_mode) &&
           ::lstat(path.c_str(), &named) == 0 && same_inode(opened, named);
  }

 private:
  // Fills the empty read buffer; false at the end of the file.
  bool fill_read_buffer() {
    read_position = 0;
    read_count = 0;
    while (!read_at_end) {
      const ssize_t count = ::read(descriptor, read_buffer.data(), read_buffer.size());
      if (count < 0 && errno == EINTR) {
        continue;
      }
      if (count <= 0) {
        read_at_end = true;
        break;
      }
      read_count = static_cast<std::size_t>(count);
      return true;
    }
    return false;
  }

  // Removes the `written` bytes of records that reached a regular file only
  // in part, so that the file ends with the last whole record before them.
  void take_back(std::size_t written) {
    struct stat info {};
    if (written == 0 || ::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
      return;
    }
    const off_t end = ::lseek(descriptor, 0, SEEK_CUR);
    const off_t start = end - static_cast<off_t>(written);
    if (end >= 0 && start >= 0 && ::ftruncate(descriptor, start) == 0) {
      ::lseek(descriptor, start, SEEK_SET);
    }
  }
};

write_failed::write_failed(int unit)
    : std::runtime_error("a record cannot be written on unit " + std::to_string(unit)),
      unit_(unit) {}

record_too_long::record_too_long(int unit)
    : std::runtime_error("a record on unit " + std::to_string(unit) + " is too long"),
      unit_(unit) {}

file_units::file_units(std::istream& standard_input, std::ostream& standard_output,
                       std::filesystem::path base_directory)
    : standard_input_(standard_input),
      standard_output_(standard_output),
      base_directory_(std::move(base_directory)) {}

file_units::~file_units() = default;

bool file_units::usable(int unit) { return unit >= 1 && unit <= highest_unit; }

bool file_units::connected(int unit) const {
  return unit == standard_input_unit || unit == standard_output_unit || table_.contains(unit);
}

bool file_units::open(int unit, std::string_view name, file_status status) {
  if (!usable(unit) || unit == standard_input_unit || unit == standard_output_unit) {
    return false;
  }
  close(unit, close_mode::keep);
  const std::string_view trimmed = without_trailing_blanks(name);
  if (trimmed.empty() || !pathable(trimmed)) {
    return false;
  }
  const std::filesystem::path path = resolved(trimmed);
  if (status == file_status::old_file) {
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 && S_ISFIFO(info.st_mode)) {
      return open_fifo(unit, path);
    }
  }

  int flags = O_CLOEXEC;
  switch (status) {
    case file_status::old_file:
      break;
    case file_status::new_file:
      flags |= O_CREAT | O_EXCL;
      break;
    case file_status::unknown:
      flags |= O_CREAT;
      break;
  }
  // Read and write where the file allows it (a directory fails here); a file
  // that allows only reading (its permissions, a read-only file system) is
  // still connected, and a write to it fails then.
  int descriptor = ::open(path.c_str(), flags | O_RDWR, 0666);
  if (descriptor < 0 && (errno == EACCES || errno == EROFS || errno == ETXTBSY)) {
    descriptor = ::open(path.c_str(), flags | O_RDONLY, 0666);
    struct stat info {};
    if (descriptor >= 0 && (::fstat(descriptor, &info) != 0 || S_ISDIR(info.st_mode))) {
      ::close(descriptor);
      return false;
    }
  }
  if (descriptor < 0) {
    return false;
  }
  // O_EXCL succeeded: the file is new and empty.
  const bool created = status == file_status::new_file;
  table_.emplace(unit, std::make_unique<connection>(path, descriptor, created));
  return true;
}

// Without O_NONBLOCK the open would wait for a writer; the descriptor reads
// blocking afterwards, and meets the end of the file when the last writer
// closes.
bool file_units::open_fifo(int unit, const std::filesystem::path& path) {
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) {
    return false;
  }
  const int flags = ::fcntl(descriptor, F_GETFL);
  if (flags < 0 || ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    ::close(descriptor);
    return false;
  }
  table_.emplace(unit, std::make_unique<connection>(path, descriptor, false));
  return true;
}

bool file_units::pathable(std::string_view name) {
  return name.find('\0') == std::string_view::npos;
}

bool file_units::lock(int unit) {
  const auto found = table_.find(unit);
  return found != table_.end() && ::flock(found->second->descriptor, LOCK_EX | LOCK_NB) == 0;
}

bool file_units::empty(int unit) {
  const auto found = table_.find(unit);
  if (found == table_.end()) {
    return false;
  }
  connection& file = *found->second;
  struct stat info {};
  if (::fstat(file.descriptor, &info) != 0) {
    return false;
  }
  if (S_ISREG(info.st_mode) &&
      (::ftruncate(file.descriptor, 0) != 0 || ::lseek(file.descriptor, 0, SEEK_SET) != 0)) {
    return false;
  }
  file.may_hold_contents = false;
  return true;
}

bool file_units::regular_or_absent(std::string_view name) const {
  const std::string_view trimmed = without_trailing_blanks(name);
  if (trimmed.empty() || !pathable(trimmed)) {
    return false;
  }
  struct stat info {};
  if (::stat(resolved(trimmed).c_str(), &info) != 0) {
    return errno == ENOENT;
  }
  return S_ISREG(info.st_mode);
}

bool file_units::remove_regular(std::string_view name) const {
  const std::string_view trimmed = without_trailing_blanks(name);
  if (trimmed.empty() || !pathable(trimmed)) {
    return false;
  }
  const std::filesystem::path path = resolved(trimmed);
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::unlink(path.c_str()) == 0;
}

bool file_units::begins_with(std::string_view name, std::string_view prefix) const {
  const std::string_view trimmed = without_trailing_blanks(name);
  if (trimmed.empty() || !pathable(trimmed)) {
    return false;
  }
  const int descriptor = ::open(resolved(trimmed).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) {
    return false;
  }
  struct stat info {};
  std::string start(prefix.size(), '\0');
  bool begins = ::fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode);
  std::size_t got = 0;
  while (begins && got < start.size()) {
    const ssize_t count = ::read(descriptor, start.data() + got, start.size() - got);
    if (count < 0 && errno == EINTR) {
      continue;
    }
    if (count <= 0) {
      begins = false;
      break;
    }
    got += static_cast<std::size_t>(count);
  }
  ::close(descriptor);
  return begins && start == prefix;
}

bool file_units::replace(std::string_view name, std::string_view contents) const {
  const std::string_view trimmed = without_trailing_blanks(name);
  if (trimmed.empty() || !pathable(trimmed) || !regular_or_absent(trimmed)) {
    return false;
  }
  const std::filesystem::path path = resolved(trimmed);
  std::string leaf(".");
  leaf.append(path.filename().string()).append(".XXXXXX");
  std::string temporary = (path.parent_path() / leaf).string();
  const int descriptor = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (descriptor < 0) {
    return false;
  }
  // The permissions of the file replaced, or those a new file gets.
  struct stat old_file {};
  mode_t mode = 0;
  if (::stat(path.c_str(), &old_file) == 0) {
    mode = old_file.st_mode & 07777;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  const bool written = write_all(descriptor, contents) == contents.size() &&
                       ::fchmod(descriptor, mode) == 0 && ::fsync(descriptor) == 0;
  const bool closed = ::close(descriptor) == 0;
  if (written && closed && ::rename(temporary.c_str(), path.c_str()) == 0) {
    return true;
  }
  ::unlink(temporary.c_str());
  return false;
}

void file_units::close(int unit, close_mode mode) {
  const auto found = table_.find(unit);
  if (found == table_.end()) {
    return;
  }
  const std::filesystem::path path = found->second->path;
  const bool remove = mode == close_mode::remove && found->second->removable();
  table_.erase(found);
  if (remove) {
    ::unlink(path.c_str());
  }
}

std::filesystem::path file_units::resolved(std::string_view name) const {
  return base_directory_ / std::filesystem::path(name);
}

bool file_units::same_file(std::string_view first, std::string_view second) const {
  const std::string_view first_name = without_trailing_blanks(first);
  const std::string_view second_name = without_trailing_blanks(second);
  if (first_name.empty() || second_name.empty()) {
    return false;
  }
  if (!pathable(first_name) || !pathable(second_name)) {
    return false;
  }
  const std::filesystem::path first_path = resolved(first_name);
  const std::filesystem::path second_path = resolved(second_name);
  struct stat first_info {};
  struct stat second_info {};
  const bool first_exists = ::stat(first_path.c_str(), &first_info) == 0;
  const bool second_exists = ::stat(second_path.c_str(), &second_info) == 0;
  if (first_exists || second_exists) {
    return first_exists && second_exists && same_inode(first_info, second_info);
  }
  return creation_path(first_path) == creation_path(second_path);
}

std::optional<std::string> file_units::read_line(int unit) {
  std::string record;
  if (unit == standard_input_unit) {
    std::streambuf& input = *standard_input_.rdbuf();
    bool started = false;
    for (int c = input.sbumpc(); c != std::char_traits<char>::eof(); c = input.sbumpc()) {
      started = true;
      if (c == '\n') {
        break;
      }
      const char character = static_cast<char>(c);
      if (!append_bounded(record, {&character, 1})) {
        throw record_too_long(unit);
      }
    }
    if (!started) {
      return std::nullopt;
    }
    if (!within_limit(record)) {
      throw record_too_long(unit);
    }
    return record;
  }
  const auto found = table_.find(unit);
  if (found == table_.end()) {
    return std::nullopt;
  }
  switch (found->second->read_line(record)) {
    case connection::read_status::record:
      return record;
    case connection::read_status::end_of_file:
      return std::nullopt;
    case connection::read_status::too_long:
      break;
  }
  throw record_too_long(unit);
}

void file_units::set_line_sink(int unit, line_sink sink, bool also_write) {
  if (sink) {
    hooks_[unit] = {std::move(sink), also_write};
  } else {
    hooks_.erase(unit);
  }
}

void file_units::write_line(int unit, std::string_view line) {
  if (const auto hooked = hooks_.find(unit); hooked != hooks_.end()) {
    if (!hooked->second.also_write) {
      hooked->second.sink(line);
      return;
    }
    write_unhooked(unit, line);
    hooked->second.sink(line);
    return;
  }
  write_unhooked(unit, line);
}

void file_units::write_lines(int unit, std::span<const std::string> lines) {
  std::string records;
  for (const std::string& line : lines) {
    records.append(line).push_back('\n');
  }
  const auto found = table_.find(unit);
  if (hooks_.contains(unit) || found == table_.end()) {
    for (const std::string& line : lines) {
      write_line(unit, line);
    }
    return;
  }
  if (!found->second->write_records(records)) {
    throw write_failed(unit);
  }
}

void file_units::write_unhooked(int unit, std::string_view line) {
  if (unit == standard_output_unit) {
    standard_output_ << line << '\n';
    if (!standard_output_.flush()) {
      throw write_failed(unit);
    }
    return;
  }
  const auto found = table_.find(unit);
  if (found == table_.end()) {
    throw write_failed(unit);
  }
  if (!found->second->write_line(line)) {
    throw write_failed(unit);
  }
}

}  // namespace kestrun::blas2test
