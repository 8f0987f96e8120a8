// The exceptions a module call can end with in the reference host.
#ifndef KESTRUN_HOST_API_MODULE_ERRORS_H
#define KESTRUN_HOST_API_MODULE_ERRORS_H

#include <stdexcept>
#include <string>
#include <utility>

namespace kestrun::host {

// The module raised an error through mexErrMsgIdAndTxt; what() is its text.
// Thrown inside mexErrMsgIdAndTxt and unwound through the module's frames.
class module_error : public std::runtime_error {
 public:
  module_error(std::string identifier, const std::string& text)
      : std::runtime_error(text), identifier_(std::move(identifier)) {}
  // "component:mnemonic", e.g. "kestrun:notSquare".
  const std::string& identifier() const { return identifier_; }

 private:
  std::string identifier_;
};

// The module misused a host operation (unknown handle, data range outside
// every array, write into an argument, data of a non-double array), or a
// module file could not be loaded. what() tells which.
class host_fault : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace kestrun::host

#endif  // KESTRUN_HOST_API_MODULE_ERRORS_H
