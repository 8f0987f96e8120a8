// The one place where the kernels' arguments are read: the options decoded
// into typed values (each tested with lsame against the literals it may take,
// once: lsame keeps no state, so the answers are those a kernel would get at
// every branch), and the validity condition of every kernel side by side.
//
// Every entry point has the same shape: decode its options, test its validity
// condition, and on success call a typed routine with the values its
// arguments point at; on failure return with no effect.
#ifndef KESTRUN_LEVEL2_INTERNAL_ARGUMENTS_HPP
#define KESTRUN_LEVEL2_INTERNAL_ARGUMENTS_HPP

#include <optional>

#include "level2/internal/lsame.hpp"
#include <kestrun/level2.h>

namespace kestrun::level2::internal {

// True when the option string `option` (hidden length `length`) selects the
// one-character literal `literal`, by lsame.
inline bool option_is(const char* option, fortran_length length, const char* literal) {
  return lsame(option, length, literal);
}

// true when the option selects `if_true`, false when it selects `if_false`,
// nothing otherwise.
inline std::optional<bool> read_either(const char* option, fortran_length length,
                                       const char* if_true, const char* if_false) {
  if (option_is(option, length, if_true)) {
    return true;
  }
  if (option_is(option, length, if_false)) {
    return false;
  }
  return std::nullopt;
}

// TRANS: "T" or "C" give true (the data are real, so "C" is "T"), "N" false.
inline std::optional<bool> read_transposed(const char* trans, fortran_length trans_len) {
  if (option_is(trans, trans_len, "C")) {
    return true;
  }
  return read_either(trans, trans_len, "T", "N");
}

// UPLO: "U" gives true, "L" false.
inline std::optional<bool> read_upper(const char* uplo, fortran_length uplo_len) {
  return read_either(uplo, uplo_len, "U", "L");
}

// DIAG: "U" gives true (the diagonal is neither read nor applied), "N" false.
inline std::optional<bool> read_unit_diagonal(const char* diag, fortran_length diag_len) {
  return read_either(diag, diag_len, "U", "N");
}

// The options of the six triangular kernels.
struct triangular_options {
  bool upper;          // UPLO "U" (else "L")
  bool transposed;     // TRANS "T" or "C" (else "N")
  bool unit_diagonal;  // DIAG "U" (else "N")
};

inline std::optional<triangular_options> read_triangular_options(
    const char* uplo, fortran_length uplo_len, const char* trans, fortran_length trans_len,
    const char* diag, fortran_length diag_len) {
  const std::optional<bool> upper = read_upper(uplo, uplo_len);
  const std::optional<bool> transposed = read_transposed(trans, trans_len);
  const std::optional<bool> unit = read_unit_diagonal(diag, diag_len);
  if (!upper || !transposed || !unit) {
    return std::nullopt;
  }
  return triangular_options{*upper, *transposed, *unit};
}

// Validity conditions beyond the options. A zero dimension is invalid like a
// negative one. The rules of related kernels differ where noted. Sums are
// formed in 64 bits, so that a band as wide as the largest int cannot
// overflow.

// sgemv, sger: an m-by-n matrix in full storage.
constexpr bool general_is_valid(int m, int n, int lda) { return m > 0 && n > 0 && lda >= m; }

// sgbmv: no upper bound on kl or ku; the loops clip a band wider than the
// matrix.
constexpr bool general_band_is_valid(int m, int n, int kl, int ku, int lda) {
  return m > 0 && n > 0 && kl >= 0 && ku >= 0 && lda >= static_cast<long long>(kl) + ku + 1;
}

// ssymv, strmv, strsv, ssyr, ssyr2: order n in full storage.
constexpr bool square_is_valid(int n, int lda) { return n > 0 && lda >= n; }

// ssbmv: the one band kernel that requires k < n (at most n-1 off-diagonals).
constexpr bool symmetric_band_is_valid(int n, int k, int lda) {
  return n > 0 && k >= 0 && k < n && lda >= static_cast<long long>(k) + 1;
}

// stbmv, stbsv: no upper bound on k; the loops clip a band wider than the
// matrix.
constexpr bool triangular_band_is_valid(int n, int k, int lda) {
  return n > 0 && k >= 0 && lda >= static_cast<long long>(k) + 1;
}

// sspmv, stpmv, stpsv, sspr, sspr2: order n, packed.
constexpr bool packed_is_valid(int n) { return n > 0; }

}  // namespace kestrun::level2::internal

#endif  // KESTRUN_LEVEL2_INTERNAL_ARGUMENTS_HPP
