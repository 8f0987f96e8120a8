// A fresh, empty directory per test, removed at the end of the test.
#include "test_support/scratch_directory.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace kestrun::test_support {

scratch_directory::scratch_directory() {
  std::string pattern = (std::filesystem::temp_directory_path() / "kestrun-test-XXXXXX").string();
  // mkdtemp replaces the X's in place, so pattern must be writable and afterwards holds the new
  // directory's name.
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("cannot create a scratch directory from " + pattern);
  }
  path_ = pattern;
}

scratch_directory::~scratch_directory() {
  std::error_code ignored;
  // The error_code overload reports a failed removal instead of throwing, since an exception
  // leaving a destructor would end the program.
  std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path scratch_directory::write(std::string_view name,
                                               std::string_view contents) const {
  const std::filesystem::path target = file(name);
  std::ofstream out(target, std::ios::binary);
  out << contents;
  // A failed open or insertion also shows here, and flushing brings out buffered write errors
  // before the path is returned.
  if (!out.flush()) {
    throw std::runtime_error("cannot write " + target.string());
  }
  return target;
}

std::string scratch_directory::read(std::string_view name) const {
  std::ifstream in(file(name), std::ios::binary);
  std::ostringstream contents;
  // Inserting nothing sets failbit on contents, yet str() still returns an empty string.
  contents << in.rdbuf();
  return contents.str();
}

}  // namespace kestrun::test_support
