// A host array as the reference host keeps it: the constructors and size queries.
#include "host/api/host_array.h"

#include <stdexcept>
#include <string>
#include <utility>

namespace kestrun::host {

// Builds and describes the arrays that pass between host and module. The values sit in one flat
// vector, column by column, so the size check here is what keeps later (i, j) look-ups inside it:
// a 2-by-3 matrix needs 6 values, and any other count throws before an array exists.
host_array host_array::double_matrix(std::size_t rows, std::size_t columns,
                                     std::vector<double> column_major) {
  if (column_major.size() != rows * columns) {
    throw std::invalid_argument("a " + std::to_string(rows) + "-by-" + std::to_string(columns) +
                                " matrix needs " + std::to_string(rows * columns) +
                                " values, not " + std::to_string(column_major.size()));
  }
  host_array array;
  array.dimensions = {rows, columns};
  array.real = std::move(column_major);
  return array;
}

const char* class_name(array_class kind) {
  switch (kind) {
    case array_class::double_array:
      return "double";
    case array_class::single_array:
      return "single";
    case array_class::int32_array:
      return "int32";
    case array_class::logical_array:
      return "logical";
    case array_class::char_array:
      return "char";
    case array_class::cell_array:
      return "cell";
    case array_class::struct_array:
      return "struct";
    case array_class::function_handle:
      return "function_handle";
  }
  // Reached only by a value that is none of the enumerators.
  return "unknown";
}

// Folds all later dimensions into one column count: {3, 4, 5} gives 20, {3, 4} gives 4.
std::size_t host_array::columns() const {
  std::size_t product = 1;
  for (std::size_t d = 1; d < dimensions.size(); ++d) {
    product *= dimensions[d];
  }
  return product;
}

}  // namespace kestrun::host
