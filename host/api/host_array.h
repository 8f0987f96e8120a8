// A host array as the reference host keeps it: class, dimensions, flags and real data.
#ifndef KESTRUN_HOST_API_HOST_ARRAY_H
#define KESTRUN_HOST_API_HOST_ARRAY_H

#include <cstddef>
#include <vector>

namespace kestrun::host {

// The kinds of array a host holds; only double arrays have double data.
enum class array_class {
  double_array,
  single_array,
  int32_array,
  logical_array,
  char_array,
  cell_array,
  struct_array,
  function_handle
};

// The class as Octave and MATLAB name it: "double", "single", "int32", "logical",
// "char", "cell", "struct", "function_handle".
const char* class_name(array_class kind);

struct host_array {
  array_class kind = array_class::double_array;
  // At least two entries; rows first.
  std::vector<std::size_t> dimensions{0, 0};
  bool complex = false;
  bool sparse = false;
  // Real parts, column by column, one per element; empty unless a double array.
  std::vector<double> real;

  // A real full rows-by-columns double matrix; `column_major` holds rows·columns values.
  static host_array double_matrix(std::size_t rows, std::size_t columns,
                                  std::vector<double> column_major);

  bool is_double() const { return kind == array_class::double_array; }
  std::size_t rows() const { return dimensions[0]; }
  // Product of every dimension but the first.
  std::size_t columns() const;
  // Element (i, j), counting from 0, of a double matrix.
  double at(std::size_t i, std::size_t j) const { return real[j * rows() + i]; }
};

}  // namespace kestrun::host

#endif  // KESTRUN_HOST_API_HOST_ARRAY_H
