// The exceptions a module call can end with in the reference host.
#ifndef KESTRUN_HOST_API_MODULE_ERRORS_H
#define KESTRUN_HOST_API_MODULE_ERRORS_H

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace kestrun::host {

// A warning a module raised through mexWarnMsgIdAndTxt.
struct module_warning {
  std::string identifier;  // "component:mnemonic"
  std::string text;
};

// The module raised an error through mexErrMsgIdAndTxt; what() is its text.
// Thrown inside mexErrMsgIdAndTxt and unwound through the module's frames.
class module_error : public std::runtime_error {
 public:
  module_error(std::string identifier, const std::string& text)
      : std::runtime_error(text), identifier_(std::move(identifier)) {}
  // "component:mnemonic", e.g. "kestrun:notSquare".
  const std::string& identifier() const { return identifier_; }
  // The warnings the module raised in the same call before the error, in order.
  const std::vector<module_warning>& earlier_warnings() const { return earlier_warnings_; }
  void set_earlier_warnings(std::vector<module_warning> warnings) {
    earlier_warnings_ = std::move(warnings);
  }

 private:
  std::string identifier_;
  std::vector<module_warning> earlier_warnings_;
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
