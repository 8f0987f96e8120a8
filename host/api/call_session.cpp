// The arrays and warnings of the module call in progress: handle and data-range checks.
#include "host/api/call_session.h"

#include <algorithm>
#include <cstdint>

#include "host/api/module_errors.h"

namespace kestrun::host {
namespace {

call_session* open_session = nullptr;

host_handle handle_of(const host_array& array) { return reinterpret_cast<host_handle>(&array); }

// True when count doubles from `address` lie inside the data of `array`.
bool holds_range(const host_array& array, host_address address, host_int count) {
  if (array.real.empty()) {
    return false;
  }
  const auto begin = reinterpret_cast<std::uintptr_t>(array.real.data());
  const auto end = begin + array.real.size() * sizeof(double);
  const auto first = static_cast<std::uintptr_t>(address);
  return first >= begin && first < end && (first - begin) % sizeof(double) == 0 &&
         static_cast<std::uintptr_t>(count) <= (end - first) / sizeof(double);
}

}  // namespace

call_session::call_session(std::span<const host_array> arguments) : arguments_(arguments) {
  if (open_session != nullptr) {
    throw host_fault("a module call is already in progress");
  }
  argument_handles_.reserve(arguments.size());
  for (const host_array& argument : arguments) {
    argument_handles_.push_back(handle_of(argument));
  }
  open_session = this;
}

call_session::~call_session() { open_session = nullptr; }

call_session& call_session::current() {
  if (open_session == nullptr) {
    throw host_fault("a host operation was called outside a module call");
  }
  return *open_session;
}

const host_array& call_session::array(host_handle handle) const {
  for (const host_array& argument : arguments_) {
    if (handle_of(argument) == handle) {
      return argument;
    }
  }
  for (const auto& created : created_) {
    if (handle_of(*created) == handle) {
      return *created;
    }
  }
  throw host_fault("unknown array handle " + std::to_string(handle));
}

host_handle call_session::create(host_array array) {
  created_.push_back(std::make_unique<host_array>(std::move(array)));
  return handle_of(*created_.back());
}

host_array call_session::take_result(host_handle handle) {
  const auto found = std::find_if(created_.begin(), created_.end(), [handle](const auto& created) {
    return handle_of(*created) == handle;
  });
  if (found == created_.end()) {
    throw host_fault("result handle " + std::to_string(handle) +
                     " is not an array created during the call");
  }
  host_array result = std::move(**found);
  created_.erase(found);
  return result;
}

const double* call_session::readable_data(host_address address, host_int count) const {
  if (count < 0) {
    throw host_fault("negative element count " + std::to_string(count));
  }
  if (count == 0) {
    return nullptr;
  }
  for (const host_array& argument : arguments_) {
    if (holds_range(argument, address, count)) {
      return reinterpret_cast<const double*>(address);
    }
  }
  for (const auto& created : created_) {
    if (holds_range(*created, address, count)) {
      return reinterpret_cast<const double*>(address);
    }
  }
  throw host_fault(std::to_string(count) + " doubles from address " + std::to_string(address) +
                   " are not inside one array of the call");
}

double* call_session::writable_data(host_address address, host_int count) {
  if (count < 0) {
    throw host_fault("negative element count " + std::to_string(count));
  }
  if (count == 0) {
    return nullptr;
  }
  for (const auto& created : created_) {
    if (holds_range(*created, address, count)) {
      return reinterpret_cast<double*>(address);
    }
  }
  throw host_fault(std::to_string(count) + " doubles from address " + std::to_string(address) +
                   " are not inside one array created during the call (arguments are read-only)");
}

}  // namespace kestrun::host
