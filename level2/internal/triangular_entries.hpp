// The entry steps of the six triangular kernels, shared by the products and
// the solves: decode UPLO, TRANS and DIAG, test the validity condition of the
// storage form, ask the plan for the path, and carry it out: the loops and
// the four lanes of every storage form (triangle_paths), or a band kernel's
// own paths. A product that the plan cuts into pieces runs them on the
// threads, each piece carrying out the same paths on its diagonal block
// (triangular_product_split.hpp); a solve cut into pieces goes by diagonal
// blocks, each solved by the same paths, the updates between them on the
// threads (blocked_substitution.hpp).
#ifndef KESTRUN_LEVEL2_INTERNAL_TRIANGULAR_ENTRIES_HPP
#define KESTRUN_LEVEL2_INTERNAL_TRIANGULAR_ENTRIES_HPP

#include "level2/internal/arguments.hpp"
#include "level2/internal/blocked_substitution.hpp"
#include "level2/internal/column_chains.hpp"
#include "level2/internal/partition.hpp"
#include "level2/internal/path_plan.hpp"
#include "level2/internal/triangle_paths.hpp"
#include "level2/internal/triangle_storage.hpp"
#include "level2/internal/triangular_product_split.hpp"

namespace kestrun::level2::internal {

// band(plan, options, n, k, a, lda, x): a band kernel's own paths (those of
// the plan's paths that triangle_paths does not run), with unit increment.
using band_own_paths = void (*)(path_plan, triangular_options, int, int, const float*, int, float*);

// The call split among the threads when the plan cuts it into pieces;
// false when it stays on the calling thread. block(plan, part, first,
// x_part) is the one-thread code for the diagonal block `part` (a
// triangle_part of t) from column `first` on, x_part its part of x.
template <triangular_operation operation, class Triangle, class Block>
bool split_among_threads(const triangular_call& call, const Triangle& t, const float* a, float* x,
                         Block block) {
  if constexpr (operation == triangular_operation::product) {
    const int pieces = triangular_product_pieces(call);
    return pieces > 1 && split_triangular_product(pieces, call, t, a, x, block);
  } else {
    const index block_columns = triangular_solve_block(call);
    const int pieces = triangular_solve_pieces(call, block_columns);
    if (pieces <= 1) {
      return false;
    }
    return blocked_substitution(t, a, x, call.incx, call.options, pieces, block_columns,
                                [&](index first, index count) {
                                  triangular_call part = call;
                                  part.n = count;
                                  block(triangular_plan(part), triangle_part(t, first, count),
                                        first, x + vector_part(call.n, call.incx, first, count));
                                });
  }
}

// strmv, strsv: order n in full storage.
template <triangular_operation operation>
void full_triangular_entry(const char* uplo, const char* trans, const char* diag, const int* n,
                           const float* a, const int* lda, float* x, const int* incx,
                           fortran_length uplo_len, fortran_length trans_len,
                           fortran_length diag_len) {
  const auto options = read_triangular_options(uplo, uplo_len, trans, trans_len, diag, diag_len);
  if (!options || !square_is_valid(*n, *lda)) {
    return;
  }
  const triangular_call call{storage_form::full, operation, *options, *n, 0, *incx};
  const full_triangle triangle(options->upper, *n, *lda);
  const auto run = [&](path_plan plan, const auto& t, index, float* x_part) {
    triangle_paths<operation>(plan.path, t, a, x_part, *incx, *options);
  };
  if (split_among_threads<operation>(call, triangle, a, x, run)) {
    return;
  }
  run(triangular_plan(call), triangle, 0, x);
}

// stbmv, stbsv: order n, band of k off-diagonals.
template <triangular_operation operation, band_own_paths band>
void band_triangular_entry(const char* uplo, const char* trans, const char* diag, const int* n,
                           const int* k, const float* a, const int* lda, float* x, const int* incx,
                           fortran_length uplo_len, fortran_length trans_len,
                           fortran_length diag_len) {
  const auto options = read_triangular_options(uplo, uplo_len, trans, trans_len, diag, diag_len);
  if (!options || !triangular_band_is_valid(*n, *k, *lda)) {
    return;
  }
  const triangular_call call{storage_form::band, operation, *options, *n, *k, *incx};
  const band_triangle triangle(options->upper, *n, *k, *lda);
  // A diagonal block from column `first` on is a band of its own, its
  // columns lda elements apart as in the whole.
  const auto run = [&](path_plan plan, const auto& t, index first, float* x_part) {
    if (plan.path == kernel_path::loops || plan.path == kernel_path::four_lanes) {
      triangle_paths<operation>(plan.path, t, a, x_part, *incx, *options);
    } else {
      band(plan, *options, static_cast<int>(t.order()), *k, a + first * *lda, *lda, x_part);
    }
  };
  if (split_among_threads<operation>(call, triangle, a, x, run)) {
    return;
  }
  run(triangular_plan(call), triangle, 0, x);
}

// stpmv, stpsv: order n, packed.
template <triangular_operation operation>
void packed_triangular_entry(const char* uplo, const char* trans, const char* diag, const int* n,
                             const float* ap, float* x, const int* incx, fortran_length uplo_len,
                             fortran_length trans_len, fortran_length diag_len) {
  const auto options = read_triangular_options(uplo, uplo_len, trans, trans_len, diag, diag_len);
  if (!options || !packed_is_valid(*n)) {
    return;
  }
  const triangular_call call{storage_form::packed, operation, *options, *n, 0, *incx};
  const packed_triangle triangle(options->upper, *n);
  const auto run = [&](path_plan plan, const auto& t, index, float* x_part) {
    triangle_paths<operation>(plan.path, t, ap, x_part, *incx, *options);
  };
  if (split_among_threads<operation>(call, triangle, ap, x, run)) {
    return;
  }
  run(triangular_plan(call), triangle, 0, x);
}

}  // namespace kestrun::level2::internal

#endif  // KESTRUN_LEVEL2_INTERNAL_TRIANGULAR_ENTRIES_HPP
