// Where the triangle of a triangular or symmetric matrix lies in full, band
// and packed storage, column by column, for the triangular kernels and the
// symmetric updates.
//
// Rows and columns count from 0 here. Element (i, j) of the stored triangle
// is at a[column_offset(j) + i]; column_offset(j) is the position that row 0
// of column j would have, which is never negative and never past the column's
// diagonal, so a + column_offset(j) is a valid pointer (it may point into an
// earlier column of a band array, and is then never read below the band).
// Example, upper packed, n = 3 (a11 a12 a22 a13 a23 a33): column offsets 0, 1, 3;
// element (1, 2) (0-based) is at 3 + 1 = 4, a23.
//
// longest_off_diagonal() is the largest number of off-diagonal rows of a
// column. Nothing here checks its arguments: the kernels build these descriptions
// only after their validity test.
#ifndef KESTRUN_LEVEL2_INTERNAL_TRIANGLE_STORAGE_HPP
#define KESTRUN_LEVEL2_INTERNAL_TRIANGLE_STORAGE_HPP

#include <algorithm>

#include "level2/internal/storage.hpp"

namespace kestrun::level2::internal {

// Rows of column j strictly above or below the diagonal of a full or packed
// triangle of order n.
constexpr row_range off_diagonal_rows(bool upper, index n, index j) {
  return upper ? row_range{0, j} : row_range{j + 1, n};
}

// A triangle of order n in full storage with leading dimension lda.
class full_triangle {
 public:
  full_triangle(bool upper, int n, int lda) : upper_(upper), n_(n), lda_(lda) {}
  index order() const { return n_; }
  index column_offset(index j) const { return full_position(1, j + 1, lda_); }
  row_range off_diagonal(index j) const { return off_diagonal_rows(upper_, n_, j); }
  index longest_off_diagonal() const { return n_ - 1; }

 private:
  bool upper_;
  index n_;
  index lda_;
};

// A triangle of order n with k off-diagonals in band storage (upper: the
// diagonal in row k of the array, lower: in row 0). The band may be wider than
// the matrix; the row ranges are clipped to it.
class band_triangle {
 public:
  band_triangle(bool upper, int n, int k, int lda) : upper_(upper), n_(n), k_(k), lda_(lda) {}
  index order() const { return n_; }
  index column_offset(index j) const {
    return upper_ ? upper_band_position(1, j + 1, k_, lda_) : lower_band_position(1, j + 1, lda_);
  }
  row_range off_diagonal(index j) const {
    if (upper_) {
      return {std::max<index>(0, j - k_), j};
    }
    // Written so that a band as wide as the largest int cannot overflow.
    return {j + 1, k_ >= n_ - 1 - j ? n_ : j + 1 + k_};
  }
  index longest_off_diagonal() const { return std::min(k_, n_ - 1); }

 private:
  bool upper_;
  index n_;
  index k_;
  index lda_;
};

// A triangle of order n in packed storage.
class packed_triangle {
 public:
  packed_triangle(bool upper, int n) : upper_(upper), n_(n) {}
  index order() const { return n_; }
  index column_offset(index j) const {
    return upper_ ? upper_packed_position(1, j + 1) : lower_packed_position(1, j + 1, n_);
  }
  row_range off_diagonal(index j) const { return off_diagonal_rows(upper_, n_, j); }
  index longest_off_diagonal() const { return n_ - 1; }

 private:
  bool upper_;
  index n_;
};

// Rows and columns [first, first + order) of a triangle description above,
// as a triangle of its own in the same array: element (i, j) of the part is
// element (first + i, first + j) of the whole (the diagonal blocks of a call
// split among threads).
// Example: upper packed, n = 3, first = 1, order = 2: the part's column
// offsets are 1 + 1 = 2 and 3 + 1 = 4, its elements a22 at 2, a23 at 4, a33
// at 5.
template <class Triangle>
class triangle_part {
 public:
  triangle_part(const Triangle& whole, index first, index order)
      : whole_(whole), first_(first), order_(order) {}
  index order() const { return order_; }
  index column_offset(index j) const { return whole_.column_offset(first_ + j) + first_; }
  row_range off_diagonal(index j) const {
    const row_range rows = whole_.off_diagonal(first_ + j);
    return {std::max(rows.first, first_) - first_, std::min(rows.end, first_ + order_) - first_};
  }
  index longest_off_diagonal() const { return std::min(whole_.longest_off_diagonal(), order_ - 1); }

 private:
  Triangle whole_;
  index first_;
  index order_;
};

}  // namespace kestrun::level2::internal

#endif  // KESTRUN_LEVEL2_INTERNAL_TRIANGLE_STORAGE_HPP
