// Loading a kernel library with dlopen and taking its sixteen kernels.
#include "blas2test/kernel_library.h"

#include <dlfcn.h>
#include <link.h>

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

// The library `handle` was opened as, for telling its own symbols from those
// of its dependencies.
const link_map* object_of_handle(void* handle) {
  link_map* object = nullptr;
  return dlinfo(handle, RTLD_DI_LINKMAP, &object) == 0 ? object : nullptr;
}

// How a kernel symbol was looked up: found in the library itself, not found,
// or found only in another object (a dependency), named by `definer`.
enum class lookup { own, missing, foreign };

// dlsym searches the library and then its dependencies; a kernel counts only
// when the library itself defines it, as dladdr tells from its address.
template <typename kernel_fn>
lookup take(void* handle, const link_map* library, const char* symbol, kernel_fn& slot,
            std::string& definer) {
  void* address = dlsym(handle, symbol);
  if (address == nullptr) {
    return lookup::missing;
  }
  Dl_info info{};
  link_map* object = nullptr;
  if (dladdr1(address, &info, reinterpret_cast<void**>(&object), RTLD_DL_LINKMAP) == 0 ||
      object != library) {
    definer = info.dli_fname != nullptr ? info.dli_fname : "another object";
    return lookup::foreign;
  }
  slot = reinterpret_cast<kernel_fn>(address);
  return lookup::own;
}

}  // namespace

void kernel_library::closer::operator()(void* handle) const { dlclose(handle); }

std::string kernel_library::file_name() const {
  const link_map* object = object_of_handle(handle_.get());
  return object != nullptr && object->l_name != nullptr ? object->l_name : std::string();
}

std::variant<kernel_library, std::string> kernel_library::load(const std::string& path) {
  // RTLD_LOCAL: the library's symbols stay its own; it binds only to what the
  // program exports (xerbla_) and to its own dependencies.
  std::unique_ptr<void, closer> handle(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL));
  if (!handle) {
    return "blas2test: cannot load the kernel library " + path + ": " + loader_error();
  }
  kernel_set kernels{};
  void* h = handle.get();
  const link_map* library = object_of_handle(h);
  const char* missing = nullptr;
  std::string definer;
  const auto need = [&](const char* symbol, auto& slot) {
    if (missing == nullptr && take(h, library, symbol, slot, definer) != lookup::own) {
      missing = symbol;
    }
  };
  level2::for_each_kernel(kernels, need);
  if (missing != nullptr) {
    std::string problem = "blas2test: the kernel library " + path + " lacks the symbol " + missing;
    if (!definer.empty()) {
      problem += " (only " + definer + ", which it loads, defines it)";
    }
    return problem;
  }
  return kernel_library(std::move(handle), kernels);
}

}  // namespace kestrun::blas2test
