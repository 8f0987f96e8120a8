// A module file loaded with dlopen, and calls of its gateway through the host operations.
#ifndef KESTRUN_HOST_API_LOADED_MODULE_H
#define KESTRUN_HOST_API_LOADED_MODULE_H

#include <span>
#include <string>
#include <vector>

#include "gateway/host_api.h"
#include "host/api/call_session.h"
#include "host/api/host_array.h"

namespace kestrun::host {

// What one successful gateway call handed back.
struct call_result {
  // The arrays stored in the result table, in order, up to the first empty entry.
  std::vector<host_array> results;
  // The warnings the module raised, in order.
  std::vector<module_warning> warnings;
};

// Loads the module file at `path` (RTLD_NOW, so an unresolved host operation
// fails here; a path without a slash names a file in the current directory,
// never a library on the loader's search path; an empty path is refused
// with host_fault) and finds `mexfunction_` and `mexVersion` under version node
// FMEX. Throws host_fault, with the loader's text, when the file cannot be
// loaded or either symbol is missing, and when the module is built for
// another host (it or a library it needs defines mxGetPr, mexErrMsgTxt,
// mxgetpr_ or mexerrmsgtxt_, as Octave's and MATLAB's libraries do: our
// host operations would never be called). Unloaded on destruction.
class loaded_module {
 public:
  static constexpr host_int max_results = 16;

  explicit loaded_module(const std::string& path);
  ~loaded_module();
  loaded_module(const loaded_module&) = delete;
  loaded_module& operator=(const loaded_module&) = delete;

  // The module's compatibility text.
  std::string version() const;

  // Calls the gateway once, as a host does for `[r1, ...] = f(arguments...)`
  // with `result_count` requested results (0 for a statement call). The
  // arguments are only lent to the module. Throws module_error with the
  // module's text (and the warnings it raised before) when it raises an
  // error, host_fault when it misuses a host
  // operation; created arrays are released either way. At most
  // `max_results` requested results and call_session::max_arguments
  // arguments: more throw host_fault.
  call_result call(host_int result_count, std::span<const host_array> arguments) const;

 private:
  using gateway_entry = void (*)(const host_int*, host_handle*, const host_int*,
                                 const host_handle*);
  using version_entry = const char* (*)();

  void* library_;
  gateway_entry gateway_;
  version_entry version_;
};

}  // namespace kestrun::host

#endif  // KESTRUN_HOST_API_LOADED_MODULE_H
