// The option matcher lsame: exact, case-sensitive comparison of an option's
// first character with a one-character literal, with an escape character.
#ifndef KESTRUN_LEVEL2_INTERNAL_LSAME_HPP
#define KESTRUN_LEVEL2_INTERNAL_LSAME_HPP

#include <kestrun/level2.h>

namespace kestrun::level2::internal {

// The matcher's escape character, ">" (code 62). It never matches by itself;
// ">N" matches "N".
inline constexpr char icirfx = 62;

// True when the option string `ca` of length `ca_len` selects the literal
// whose first character is cb[0]:
//   - ca[0] == cb[0] and ca[0] is not the escape character, or
//   - ca[0] is the escape character, ca_len >= 2, ca[1] is an upper-case
//     letter (codes 65 to 90) and ca[1] == cb[0].
// No case folding: "n" never matches "N".
//
// Bad input: ca[0] is read whatever ca_len says (C callers often pass 0 or
// garbage), so `ca` must point at one readable character. ca[1] is read only
// when ca[0] is the escape character and ca_len >= 2; only that case can
// change the answer, so a one-character option other than ">" is never read
// past even when the length is garbage.
bool lsame(const char* ca, fortran_length ca_len, const char* cb) noexcept;

}  // namespace kestrun::level2::internal

extern "C" {
// Fortran entry: LOGICAL FUNCTION LSAME(CA, CB). Returns 1 (true) or 0 (false)
// as a 4-byte LOGICAL; both hidden lengths follow, cb_len is unused. Linked
// into the static library; the shared library keeps it local so that it cannot
// capture the case-folding LSAME of a LAPACK or BLAS loaded in the same process.
int lsame_(const char* ca, const char* cb, kestrun_fortran_length ca_len,
           kestrun_fortran_length cb_len);
}

#endif  // KESTRUN_LEVEL2_INTERNAL_LSAME_HPP
