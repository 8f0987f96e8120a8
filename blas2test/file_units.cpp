// The unit table: sequential text files connected to unit numbers, on POSIX
// file descriptors, beside the two standard streams.
#include "blas2test/file_units.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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

// Writes all of `bytes`, retrying after interruptions and short writes.
bool write_all(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written <= 0) {
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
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
  std::string read_buffer;
  std::size_t read_position = 0;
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

  std::optional<std::string> read_line() {
    for (;;) {
      const std::size_t end = read_buffer.find('\n', read_position);
      if (end != std::string::npos) {
        return take_line(end, end + 1);
      }
      if (read_at_end) {
        if (read_position < read_buffer.size()) {  // a last line without its line end
          return take_line(read_buffer.size(), read_buffer.size());
        }
        return std::nullopt;
      }
      fill_read_buffer();
    }
  }

  bool write_line(std::string_view line) {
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
    // Line and line end in one write, so every record reaches the file at once.
    std::string record;
    record.reserve(line.size() + 1);
    record.append(line);
    record.push_back('\n');
    return write_all(descriptor, record);
  }

 private:
  // A line end of "\r\n" counts as "\n": names files written on other systems read the same.
  std::string take_line(std::size_t end, std::size_t next) {
    std::size_t stop = end;
    if (stop > read_position && read_buffer[stop - 1] == '\r') {
      --stop;
    }
    std::string line = read_buffer.substr(read_position, stop - read_position);
    read_position = next;
    return line;
  }

  void fill_read_buffer() {
    read_buffer.erase(0, read_position);
    read_position = 0;
    char chunk[4096];
    for (;;) {
      const ssize_t count = ::read(descriptor, chunk, sizeof chunk);
      if (count < 0 && errno == EINTR) {
        continue;
      }
      if (count <= 0) {
        read_at_end = true;
        return;
      }
      read_buffer.append(chunk, static_cast<std::size_t>(count));
      return;
    }
  }
};

write_failed::write_failed(int unit)
    : std::runtime_error("a record cannot be written on unit " + std::to_string(unit)),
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
  if (trimmed.empty()) {
    return false;
  }
  const std::filesystem::path path = base_directory_ / std::filesystem::path(trimmed);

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

void file_units::close(int unit, close_mode mode) {
  const auto found = table_.find(unit);
  if (found == table_.end()) {
    return;
  }
  const std::filesystem::path path = found->second->path;
  table_.erase(found);
  if (mode == close_mode::remove) {
    ::unlink(path.c_str());
  }
}

std::optional<std::string> file_units::read_line(int unit) {
  if (unit == standard_input_unit) {
    std::string line;
    if (!std::getline(standard_input_, line)) {
      return std::nullopt;
    }
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
    }
    return line;
  }
  const auto found = table_.find(unit);
  if (found == table_.end()) {
    return std::nullopt;
  }
  return found->second->read_line();
}

void file_units::write_line(int unit, std::string_view line) {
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
