// A fresh, empty directory for one test, removed with everything in it when
// the test ends, so tests never share files even under `ctest -j`.
#ifndef KESTRUN_TEST_SUPPORT_SCRATCH_DIRECTORY_H
#define KESTRUN_TEST_SUPPORT_SCRATCH_DIRECTORY_H

#include <filesystem>
#include <string>
#include <string_view>

namespace kestrun::test_support {

class scratch_directory {
 public:
  scratch_directory();
  ~scratch_directory();
  scratch_directory(const scratch_directory&) = delete;
  scratch_directory& operator=(const scratch_directory&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // Path of `name` inside the directory.
  std::filesystem::path file(std::string_view name) const { return path_ / name; }
  // Writes `contents` to `name` inside the directory and returns its path.
  std::filesystem::path write(std::string_view name, std::string_view contents) const;
  // Whole contents of `name` inside the directory; empty when it is missing.
  std::string read(std::string_view name) const;

 private:
  std::filesystem::path path_;
};

}  // namespace kestrun::test_support

#endif  // KESTRUN_TEST_SUPPORT_SCRATCH_DIRECTORY_H
