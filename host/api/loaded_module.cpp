// A module file loaded with dlopen: symbol look-up under FMEX and one gateway call.
#include "host/api/loaded_module.h"

#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <string>

#include "host/api/call_session.h"
#include "host/api/module_errors.h"

namespace kestrun::host {
namespace {

constexpr const char* version_node = "FMEX";

std::string loader_message() {
  const char* text = dlerror();
  return text == nullptr ? std::string("unknown loader error") : std::string(text);
}

void* versioned_symbol(void* library, const char* name, const std::string& path) {
  dlerror();
  void* symbol = dlvsym(library, name, version_node);
  if (symbol == nullptr) {
    throw host_fault(path + ": no symbol " + name + " under version " + version_node + " (" +
                     loader_message() + ")");
  }
  return symbol;
}

// Host operations as other hosts name them: MATLAB's and Octave's C names,
// and the by-reference names a host library of MATLAB defines.
constexpr const char* other_host_operations[] = {"mxGetPr", "mexErrMsgTxt", "mxgetpr_",
                                                 "mexerrmsgtxt_"};

// A module built for another host carries that host's libraries among its
// dependencies, and calling it here would run them on our handles. Throws
// host_fault when the module or a library it needs defines a host operation.
void refuse_module_of_another_host(void* library, const std::string& path) {
  for (const char* name : other_host_operations) {
    dlerror();
    void* found = dlsym(library, name);
    if (found == nullptr) {
      continue;
    }
    Dl_info where{};
    const std::string provider =
        dladdr(found, &where) != 0 && where.dli_fname != nullptr ? where.dli_fname : "?";
    throw host_fault(path + " is a module for another host: it brings its own " + name + " (from " +
                     provider + ")");
  }
}

// The path dlopen is given: dlopen searches the loader's path for a name
// without a slash (and takes "" for the program itself), so such a name is
// made relative to the current directory.
std::string file_path(const std::string& path) {
  if (path.empty()) {
    throw host_fault("cannot load module: the module's file name is empty");
  }
  return path.find('/') == std::string::npos ? "./" + path : path;
}

}  // namespace

loaded_module::loaded_module(const std::string& path)
    : library_(dlopen(file_path(path).c_str(), RTLD_NOW | RTLD_LOCAL)) {
  if (library_ == nullptr) {
    throw host_fault("cannot load module " + path + ": " + loader_message());
  }
  try {
    refuse_module_of_another_host(library_, path);
    gateway_ = reinterpret_cast<gateway_entry>(versioned_symbol(library_, "mexfunction_", path));
    version_ = reinterpret_cast<version_entry>(versioned_symbol(library_, "mexVersion", path));
  } catch (...) {
    dlclose(library_);
    throw;
  }
}

loaded_module::~loaded_module() { dlclose(library_); }

std::string loaded_module::version() const { return version_(); }

call_result loaded_module::call(host_int result_count,
                                std::span<const host_array> arguments) const {
  if (result_count > max_results) {
    throw host_fault("a module call requests at most " + std::to_string(max_results) +
                     " results, not " + std::to_string(result_count));
  }
  call_session session(arguments);
  // A statement call still gets one entry, where a result may be left.
  const auto entries = static_cast<std::size_t>(std::max(result_count, 1));
  std::array<host_handle, max_results> result_table;
  std::fill_n(result_table.begin(), entries, 0);
  const auto argument_count = static_cast<host_int>(arguments.size());

  try {
    gateway_(&result_count, result_table.data(), &argument_count,
             session.argument_handles().data());
  } catch (module_error& error) {
    error.set_earlier_warnings(session.take_warnings());
    throw;
  }

  call_result outcome;
  for (std::size_t k = 0; k < entries && result_table[k] != 0; ++k) {
    outcome.results.push_back(session.take_result(result_table[k]));
  }
  outcome.warnings = session.take_warnings();
  return outcome;
}

}  // namespace kestrun::host
