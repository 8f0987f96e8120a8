// How the kernels lay out their operands: the three storage forms of a
// matrix, and where a vector stored with an increment begins.
#ifndef KESTRUN_LEVEL2_STORAGE_FORMS_H
#define KESTRUN_LEVEL2_STORAGE_FORMS_H

#include <cstddef>

namespace kestrun {
namespace level2 {

// full: column-major with a leading dimension (sgemv, ssymv, strmv, ...);
// band: one array column per matrix column holding its band (sgbmv, ssbmv,
// stbmv, stbsv); packed: one triangle column after column (sspmv, stpmv, ...).
enum class storage_form { full, band, packed };

// Position, from 0, of element 1 of a vector of length n stored with
// increment inc: 0 when inc > 0, otherwise -(n-1)*inc, so that a negative
// increment stores the vector backwards (element n at position 0) and a zero
// increment puts every element at position 0. Element i (from 1) is at
// vector_start(n, inc) + (i-1)*inc.
// Example: n = 3, inc = -1: elements 1, 2, 3 at positions 2, 1, 0.
constexpr std::ptrdiff_t vector_start(int n, int inc) {
  return inc > 0 ? 0 : -static_cast<std::ptrdiff_t>(n - 1) * static_cast<std::ptrdiff_t>(inc);
}

}  // namespace level2
}  // namespace kestrun

#endif  // KESTRUN_LEVEL2_STORAGE_FORMS_H
