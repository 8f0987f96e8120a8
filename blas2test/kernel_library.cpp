// Loading a kernel library with dlopen and taking its sixteen kernels.
#include "blas2test/kernel_library.h"

#include <dlfcn.h>

#include <algorithm>

namespace kestrun::blas2test {

namespace {

// The loader's reason on one line.
std::string loader_error() {
  const char* reason = dlerror();
  std::string text = reason != nullptr ? reason : "unknown reason";
  std::replace(text.begin(), text.end(), '\n', ' ');
  return text;
}

template <typename kernel_fn>
bool take(void* handle, const char* symbol, kernel_fn& slot) {
  void* address = dlsym(handle, symbol);
  slot = reinterpret_cast<kernel_fn>(address);
  return address != nullptr;
}

}  // namespace

void kernel_library::closer::operator()(void* handle) const { dlclose(handle); }

std::variant<kernel_library, std::string> kernel_library::load(const std::string& path) {
  // RTLD_LOCAL: the library's symbols stay its own; it binds only to what the
  // program exports (xerbla_) and to its own dependencies.
  std::unique_ptr<void, closer> handle(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL));
  if (!handle) {
    return "blas2test: cannot load the kernel library " + path + ": " + loader_error();
  }
  kernel_set kernels{};
  void* h = handle.get();
  const char* missing = nullptr;
  const auto need = [&](const char* symbol, auto& slot) {
    if (missing == nullptr && !take(h, symbol, slot)) {
      missing = symbol;
    }
  };
  need("sgemv_", kernels.sgemv);
  need("sgbmv_", kernels.sgbmv);
  need("ssymv_", kernels.ssymv);
  need("ssbmv_", kernels.ssbmv);
  need("sspmv_", kernels.sspmv);
  need("strmv_", kernels.strmv);
  need("stbmv_", kernels.stbmv);
  need("stpmv_", kernels.stpmv);
  need("strsv_", kernels.strsv);
  need("stbsv_", kernels.stbsv);
  need("stpsv_", kernels.stpsv);
  need("sger_", kernels.sger);
  need("ssyr_", kernels.ssyr);
  need("sspr_", kernels.sspr);
  need("ssyr2_", kernels.ssyr2);
  need("sspr2_", kernels.sspr2);
  if (missing != nullptr) {
    return "blas2test: the kernel library " + path + " lacks the symbol " + missing;
  }
  return kernel_library(std::move(handle), kernels);
}

}  // namespace kestrun::blas2test
