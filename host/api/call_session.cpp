// The arrays and warnings of the module call in progress: handle and data-range checks.
#include "host/api/call_session.h"

#include <cstdint>

#include "host/api/module_errors.h"

namespace kestrun::host {
namespace {

// Null when no call is in progress. The constructor sets it as its last step and the destructor
// clears it.
call_session* open_session = nullptr;

// Since the handle is the address, an array must not move while its handle is in use. The fixed
// table of created arrays ensures that; a growing vector would break it.
host_handle handle_of(const host_array& array) { return reinterpret_cast<host_handle>(&array); }

// True when count doubles from `address` lie inside the data of `array`.
bool holds_range(const host_array& array, host_address address, host_int count) {
  const auto begin = reinterpret_cast<std::uintptr_t>(array.real.data());
  const auto first = static_cast<std::uintptr_t>(address) - begin;  // wraps when below
  // With 6 doubles and an address 16 bytes in, the index is 16 / 8 = 2 and at most 6 - 2 = 4
  // doubles fit. The index test comes before the subtraction, which could otherwise wrap. An
  // address below the data wraps to a huge offset and fails the index test; an empty array holds
  // no range.
  return first % sizeof(double) == 0 && first / sizeof(double) < array.real.size() &&
         static_cast<std::size_t>(count) <= array.real.size() - first / sizeof(double);
}

// Must come before holds_range, which casts the count to an unsigned size.
void require_count(host_int count) {
  if (count < 0) {
    throw host_fault("negative element count " + std::to_string(count));
  }
}

}  // namespace

call_session::call_session(std::span<const host_array> arguments) : arguments_(arguments) {
  // Throwing here leaves open_session alone, and the destructor does not run for an object whose
  // constructor threw, so the session already open stays registered.
  if (open_session != nullptr) {
    throw host_fault("a module call is already in progress");
  }
  // Checked before the loop, which would otherwise write past the end of argument_handles_.
  if (arguments.size() > max_arguments) {
    throw host_fault("a module call takes at most " + std::to_string(max_arguments) +
                     " arguments, not " + std::to_string(arguments.size()));
  }
  for (std::size_t k = 0; k < arguments.size(); ++k) {
    argument_handles_[k] = handle_of(arguments[k]);
  }
  open_session = this;
}

// Also runs when an error thrown by a host operation unwinds the call, so the next call can open
// its session.
call_session::~call_session() { open_session = nullptr; }

call_session& call_session::current() {
  if (open_session == nullptr) [[unlikely]] {
    throw host_fault("a host operation was called outside a module call");
  }
  return *open_session;
}

// Searches by address and passes over slots emptied by take_result, so the handle of a taken array
// is no longer found.
std::size_t call_session::created_slot(host_handle handle) const {
  for (std::size_t slot = 0; slot < created_count_; ++slot) {
    if (created_[slot] && handle_of(*created_[slot]) == handle) {
      return slot;
    }
  }
  return created_count_;
}

const host_array& call_session::created_array(host_handle handle) const {
  const std::size_t slot = created_slot(handle);
  if (slot == created_count_) {
    throw host_fault("unknown array handle " + std::to_string(handle));
  }
  return *created_[slot];
}

host_handle call_session::create(host_array array) {
  if (created_count_ == max_created) {
    throw host_fault("a module call creates at most " + std::to_string(max_created) + " arrays");
  }
  // The count only grows and emptied slots are not used again, so max_created limits all creations
  // of a call, not the arrays alive at one time.
  return handle_of(created_[created_count_++].emplace(std::move(array)));
}

host_array call_session::take_result(host_handle handle) {
  const std::size_t slot = created_slot(handle);
  if (slot == created_count_) {
    throw host_fault("result handle " + std::to_string(handle) +
                     " is not an array created during the call");
  }
  // The array is moved out before reset destroys what is left in the slot. Taking the same handle
  // twice therefore throws.
  host_array result = std::move(*created_[slot]);
  created_[slot].reset();
  return result;
}

const double* call_session::readable_data(host_address address, host_int count) const {
  require_count(count);
  // For count 0 the address is not looked at, so any value passes, and callers must not use the
  // null pointer they get.
  if (count == 0) {
    return nullptr;
  }
  // Arguments and created arrays are both readable. The range must fit within a single array, even
  // if two happen to be adjacent in memory.
  for (const host_array& argument : arguments_) {
    if (holds_range(argument, address, count)) {
      return reinterpret_cast<const double*>(address);
    }
  }
  for (std::size_t slot = 0; slot < created_count_; ++slot) {
    if (created_[slot] && holds_range(*created_[slot], address, count)) {
      return reinterpret_cast<const double*>(address);
    }
  }
  throw host_fault(std::to_string(count) + " doubles from address " + std::to_string(address) +
                   " are not inside one array of the call");
}

double* call_session::writable_data(host_address address, host_int count) {
  require_count(count);
  if (count == 0) {
    return nullptr;
  }
  // The arguments are left out of the search, so an address in their data ends at the throw below.
  for (std::size_t slot = 0; slot < created_count_; ++slot) {
    if (created_[slot] && holds_range(*created_[slot], address, count)) {
      return reinterpret_cast<double*>(address);
    }
  }
  throw host_fault(std::to_string(count) + " doubles from address " + std::to_string(address) +
                   " are not inside one array created during the call (arguments are read-only)");
}

}  // namespace kestrun::host
