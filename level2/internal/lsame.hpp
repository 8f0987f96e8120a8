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
// as a 4-byte LOGICAL; both hidden lengths follow, cb_len is unused. Hidden:
// no library or program built from these sources exports it, so it can never
// capture the case-folding LSAME that LAPACK and a BLAS call (a program
// linking the objects statically beside LAPACK keeps it to itself too).
[[gnu::visibility("hidden")]] int lsame_(const char* ca, const char* cb,
                                         kestrun_fortran_length ca_len,
                                         kestrun_fortran_length cb_len);
}

#endif  // KESTRUN_LEVEL2_INTERNAL_LSAME_HPP
