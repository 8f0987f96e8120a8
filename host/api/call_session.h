// The arrays and warnings of the module call in progress, as the host operations see them.
#ifndef KESTRUN_HOST_API_CALL_SESSION_H
#define KESTRUN_HOST_API_CALL_SESSION_H

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "gateway/host_api.h"
#include "host/api/host_array.h"

namespace kestrun::host {

// Opened around one call of a module's gateway; the host operations act on
// the open session. Arguments are borrowed and read-only; arrays
// created during the call belong to the session until taken as results.
// One session at a time per process (the gateways are not reentrant):
// opening a second one throws host_fault.
class call_session {
 public:
  explicit call_session(std::span<const host_array> arguments);
  ~call_session();
  call_session(const call_session&) = delete;
  call_session& operator=(const call_session&) = delete;

  // The session the host operations act on; host_fault when none is open.
  static call_session& current();

  // The handle table the gateway receives: one handle per argument.
  const std::vector<host_handle>& argument_handles() const { return argument_handles_; }
  // The array behind a handle of this call; host_fault when unknown.
  const host_array& array(host_handle handle) const;
  host_handle create(host_array array);
  // Moves the created array out as a result; host_fault when `handle` is
  // not an array created in this call.
  host_array take_result(host_handle handle);

  // Checks that count doubles from `address` lie inside the data of one
  // array of this call (a created one when `writable`); returns the address
  // as a pointer. host_fault otherwise.
  const double* readable_data(host_address address, host_int count) const;
  double* writable_data(host_address address, host_int count);

  void add_warning(std::string text) { warnings_.push_back(std::move(text)); }
  std::vector<std::string> take_warnings() { return std::move(warnings_); }

 private:
  std::span<const host_array> arguments_;
  std::vector<host_handle> argument_handles_;
  std::vector<std::unique_ptr<host_array>> created_;
  std::vector<std::string> warnings_;
};

}  // namespace kestrun::host

#endif  // KESTRUN_HOST_API_CALL_SESSION_H
