// Kernels with one deliberate fault each, for proving that the checkers catch
// them. Each calls the plain kernel of the same name for everything else; the
// name says the fault.
#ifndef KESTRUN_BLAS2TEST_CHECKERS_TEST_FAULTY_KERNELS_H
#define KESTRUN_BLAS2TEST_CHECKERS_TEST_FAULTY_KERNELS_H

#include "blas2test/kernel_set.h"

namespace kestrun::blas2test::test {

// General matrix-vector products.
extern const level2::sgemv_fn sgemv_first_element_alpha_negated;
extern const level2::sgemv_fn sgemv_beta_pass_before_checks;
extern const level2::sgbmv_fn sgbmv_leaves_incx_at_one;
extern const level2::sgemv_fn sgemv_writes_before_y;
extern const level2::sgemv_fn sgemv_writes_gap_of_y;
extern const level2::sgemv_fn sgemv_writes_past_y;
extern const level2::sgemv_fn sgemv_writes_past_a;
extern const level2::sgbmv_fn sgbmv_writes_band_position_without_element;
// Symmetric matrix-vector products.
extern const level2::ssymv_fn ssymv_slash_taken_as_upper;
extern const level2::ssbmv_fn ssbmv_writes_unread_half_of_band;
extern const level2::sspmv_fn sspmv_lower_read_as_upper;
// Triangular products and solves.
extern const level2::strmv_fn strmv_writes_unreferenced_triangle;
extern const level2::stbmv_fn stbmv_leaves_k_at_zero;
extern const level2::stpmv_fn stpmv_scales_x_before_checks;
extern const level2::stbsv_fn stbsv_ignores_diagonal;
// Rank-one update.
extern const level2::sger_fn sger_skips_last_column;
extern const level2::sger_fn sger_scales_x_before_checks;
extern const level2::sger_fn sger_leaves_y_scaled;
// Symmetric rank updates.
extern const level2::ssyr_fn ssyr_writes_other_triangle;
extern const level2::sspr_fn sspr_lower_addressed_as_upper;
extern const level2::ssyr2_fn ssyr2_slash_taken_as_lower;
extern const level2::sspr2_fn sspr2_leaves_incy_negated;
// Faults that only the further grid (--thorough) sees: the fixed grid's data
// give them the right results.
extern const level2::ssymv_fn ssymv_reads_other_triangle;
extern const level2::ssbmv_fn ssbmv_reads_other_half_of_band;
extern const level2::strmv_fn strmv_reads_unit_diagonal;
extern const level2::stbmv_fn stbmv_reads_unit_diagonal;
extern const level2::stpsv_fn stpsv_reads_unit_diagonal;
extern const level2::strmv_fn strmv_reads_skipped_column;
extern const level2::stpmv_fn stpmv_reads_skipped_column;
extern const level2::stbsv_fn stbsv_reads_skipped_column;
extern const level2::sger_fn sger_rejects_zero_increments;
extern const level2::sspr2_fn sspr2_accepts_lower_case;

}  // namespace kestrun::blas2test::test

#endif  // KESTRUN_BLAS2TEST_CHECKERS_TEST_FAULTY_KERNELS_H
