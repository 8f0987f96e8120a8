// A shared library of Level 2 kernels loaded at run time, its sixteen kernels
// taken by their Fortran symbol names (sgemv_, sgbmv_, ...) into a kernel set.
#ifndef KESTRUN_BLAS2TEST_KERNEL_LIBRARY_H
#define KESTRUN_BLAS2TEST_KERNEL_LIBRARY_H

#include <memory>
#include <string>
#include <variant>

#include "blas2test/kernel_set.h"

namespace kestrun::blas2test {

class kernel_library {
 public:
  // Loads `path` (as dlopen finds it: a name with a slash is a file path) and
  // takes its sixteen kernels, each only from the library itself, never from
  // an object it depends on. On failure returns one line naming the library
  // and the symbol that is missing (and the object that defines it instead,
  // if one does), or the loader's reason when the library cannot be loaded at
  // all; nothing stays loaded then.
  static std::variant<kernel_library, std::string> load(const std::string& path);

  const kernel_set& kernels() const { return kernels_; }
  // The file the loader loaded (searched for when the path has no slash).
  std::string file_name() const;

 private:
  struct closer {
    void operator()(void* handle) const;
  };
  kernel_library(std::unique_ptr<void, closer> handle, const kernel_set& kernels)
      : handle_(std::move(handle)), kernels_(kernels) {}

  std::unique_ptr<void, closer> handle_;
  kernel_set kernels_;
};

}  // namespace kestrun::blas2test

#endif  // KESTRUN_BLAS2TEST_KERNEL_LIBRARY_H
