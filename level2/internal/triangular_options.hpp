// The options of the six triangular kernels (UPLO, TRANS, DIAG), read once.
#ifndef KESTRUN_LEVEL2_INTERNAL_TRIANGULAR_OPTIONS_HPP
#define KESTRUN_LEVEL2_INTERNAL_TRIANGULAR_OPTIONS_HPP

#include <optional>

#include "level2/internal/storage.hpp"

namespace kestrun::level2::internal {

struct triangular_options {
  bool upper;          // UPLO "U" (else "L")
  bool transposed;     // TRANS "T" or "C" (else "N")
  bool unit_diagonal;  // DIAG "U": the diagonal is neither read nor applied (else "N")
};

// The options selected by UPLO, TRANS and DIAG, each tested with lsame against
// the literals it may take; empty when any of them is none of those (the
// kernel then has no effect). lsame has no state, so reading each option once
// gives the answers a kernel would get at every branch.
inline std::optional<triangular_options> read_triangular_options(
    const char* uplo, fortran_length uplo_len, const char* trans, fortran_length trans_len,
    const char* diag, fortran_length diag_len) {
  const bool upper = option_is(uplo, uplo_len, "U");
  const bool lower = option_is(uplo, uplo_len, "L");
  const bool plain = option_is(trans, trans_len, "N");
  const bool transposed = option_is(trans, trans_len, "T") || option_is(trans, trans_len, "C");
  const bool unit = option_is(diag, diag_len, "U");
  const bool non_unit = option_is(diag, diag_len, "N");
  if (!(upper || lower) || !(plain || transposed) || !(unit || non_unit)) {
    return std::nullopt;
  }
  return triangular_options{upper, transposed, unit};
}

}  // namespace kestrun::level2::internal

#endif  // KESTRUN_LEVEL2_INTERNAL_TRIANGULAR_OPTIONS_HPP
