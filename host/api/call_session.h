// The arrays and warnings of the module call in progress, as the host operations see them.
#ifndef KESTRUN_HOST_API_CALL_SESSION_H
#define KESTRUN_HOST_API_CALL_SESSION_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "gateway/host_api.h"
#include "host/api/host_array.h"
#include "host/api/module_errors.h"

namespace kestrun::host {

// Opened around one call of a module's gateway; the host operations act on
// the open session. Arguments are borrowed and read-only; arrays created
// during the call belong to the session until taken as results. A handle is
// the address of its host_array. The tables are fixed, so a call allocates
// nothing but the data of the arrays it creates: at most `max_arguments`
// arguments (more throw host_fault when the session opens) and
// `max_created` created arrays (one more throws host_fault).
// One session at a time per process (the gateways are not reentrant):
// opening a second one throws host_fault.
class call_session {
 public:
  static constexpr std::size_t max_arguments = 16;
  static constexpr std::size_t max_created = 4;

  explicit call_session(std::span<const host_array> arguments);
  ~call_session();
  call_session(const call_session&) = delete;
  call_session& operator=(const call_session&) = delete;

  // The session the host operations act on; host_fault when none is open.
  static call_session& current();

  // The handle table the gateway receives: one handle per argument.
  std::span<const host_handle> argument_handles() const {
    return {argument_handles_.data(), arguments_.size()};
  }
  // The array behind a handle of this call; host_fault when unknown.
  const host_array& array(host_handle handle) const {
    // An argument's handle lies in the argument table, at a whole element.
    const std::uintptr_t offset =
        static_cast<std::uintptr_t>(handle) - reinterpret_cast<std::uintptr_t>(arguments_.data());
    if (offset % sizeof(host_array) == 0 && offset / sizeof(host_array) < arguments_.size()) {
      return arguments_[offset / sizeof(host_array)];
    }
    return created_array(handle);
  }
  host_handle create(host_array array);
  // Moves the created array out as a result; host_fault when `handle` is
  // not an array created in this call.
  host_array take_result(host_handle handle);

  // Checks that count doubles from `address` lie inside the data of one
  // array of this call (a created one when `writable`); returns the address
  // as a pointer. host_fault otherwise.
  const double* readable_data(host_address address, host_int count) const;
  double* writable_data(host_address address, host_int count);

  void add_warning(module_warning warning) { warnings_.push_back(std::move(warning)); }
  std::vector<module_warning> take_warnings() { return std::move(warnings_); }

 private:
  // The created array behind `handle`; host_fault when there is none.
  const host_array& created_array(host_handle handle) const;
  // The slot of the created array behind `handle`; created_count_ when there is none.
  std::size_t created_slot(host_handle handle) const;

  std::span<const host_array> arguments_;
  std::array<host_handle, max_arguments> argument_handles_;
  // Slots 0 .. created_count_ - 1 have been used; a taken result leaves its slot empty.
  std::array<std::optional<host_array>, max_created> created_;
  std::size_t created_count_ = 0;
  std::vector<module_warning> warnings_;
};

}  // namespace kestrun::host

#endif  // KESTRUN_HOST_API_CALL_SESSION_H
