// The option matcher lsame and its Fortran entry point lsame_.
#include "level2/internal/lsame.hpp"

namespace kestrun::level2::internal {

namespace {
bool is_upper_case_letter(char c) { return c >= 65 && c <= 90; }
}  // namespace

bool lsame(const char* ca, fortran_length ca_len, const char* cb) noexcept {
  const char first = ca[0];
  if (first == cb[0] && first != icirfx) {
    return true;
  }
  // Only an escaped option can still match; its second character is read
  // only when the caller says it is there.
  if (first != icirfx || ca_len < 2) {
    return false;
  }
  const char second = ca[1];
  return is_upper_case_letter(second) && second == cb[0];
}

}  // namespace kestrun::level2::internal

extern "C" int lsame_(const char* ca, const char* cb, kestrun_fortran_length ca_len,
                      kestrun_fortran_length /*cb_len*/) {
  return kestrun::level2::internal::lsame(ca, ca_len, cb) ? 1 : 0;
}
