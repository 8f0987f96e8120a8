// A vector with increment, addressed by element number as the kernels see it.
#ifndef KESTRUN_LEVEL2_INTERNAL_STRIDED_VECTOR_HPP
#define KESTRUN_LEVEL2_INTERNAL_STRIDED_VECTOR_HPP

#include "level2/internal/storage.hpp"

namespace kestrun::level2::internal {

// Element i (from 0) of a vector of length n with increment inc, stored in
// `data` from vector_start(n, inc) on. With inc = 0 every element is data[0],
// so a write to one element changes them all: loops over a strided_vector
// read every element from the array at each use.
// Example: n = 3, inc = -2: elements 0, 1, 2 at data[4], data[2], data[0].
template <class Element>
class strided_vector {
 public:
  strided_vector(Element* data, int n, int inc) : origin_(data + vector_start(n, inc)), inc_(inc) {}
  Element& operator[](index i) const { return origin_[i * inc_]; }

 private:
  Element* origin_;
  index inc_;
};

}  // namespace kestrun::level2::internal

#endif  // KESTRUN_LEVEL2_INTERNAL_STRIDED_VECTOR_HPP
