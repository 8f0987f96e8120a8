// How a call's output is cut into pieces for the threads: contiguous slices
// of rows, of columns, or of vector elements, each piece computed by one
// thread from start to end in the one-thread loops' order. Only the sizes of
// the slices depend on the number of pieces; no element's value does.
//
// Numbers count from 0 here. Example: slice_of(10, 3, p) gives [0, 4),
// [4, 7), [7, 10) for p = 0, 1, 2.
#ifndef KESTRUN_LEVEL2_INTERNAL_PARTITION_HPP
#define KESTRUN_LEVEL2_INTERNAL_PARTITION_HPP

#include <algorithm>
#include <cmath>

#include "level2/internal/storage.hpp"

namespace kestrun::level2::internal {

// Piece `piece` of `pieces` near-equal slices of [0, total); the first
// total % pieces slices are one longer.
constexpr row_range slice_of(index total, int pieces, int piece) {
  const index base = total / pieces;
  const index longer = total % pieces;
  const auto start = [&](index p) { return p * base + std::min(p, longer); };
  return {start(piece), start(piece + 1)};
}

// Piece `piece` of `pieces` slices of the columns [0, n) of a triangle with
// about equal numbers of elements: the columns of an upper triangle grow
// (column j has j + 1 elements), a lower triangle's shrink.
inline row_range triangle_slice_of(bool upper, index n, int pieces, int piece) {
  // Upper: columns [0, c) hold about c^2/2 elements, so the p-th boundary
  // lies at n*sqrt(p/pieces); lower is the mirror image.
  const auto upper_boundary = [&](int p) {
    if (p >= pieces) {
      return n;
    }
    const double fraction = std::sqrt(static_cast<double>(p) / pieces);
    return std::clamp<index>(static_cast<index>(static_cast<double>(n) * fraction), 0, n);
  };
  if (upper) {
    return {upper_boundary(piece), upper_boundary(piece + 1)};
  }
  return {n - upper_boundary(pieces - piece), n - upper_boundary(pieces - piece - 1)};
}

// The array position from which a part of a vector is passed as a vector of
// its own: elements [first, first + count) (from 0) of a vector of length n
// with increment inc, stored from data, are the elements of a vector of
// length count with the same increment stored from data + vector_part(...).
// Example: n = 4, inc = -1 (element i at data[3 - i]); first = 1, count = 2:
// elements 1, 2 at data[2], data[1], a vector stored from data + 1.
constexpr index vector_part(index n, index inc, index first, index count) {
  return inc >= 0 ? first * inc : (n - first - count) * -inc;
}

}  // namespace kestrun::level2::internal

#endif  // KESTRUN_LEVEL2_INTERNAL_PARTITION_HPP
