// A host array as the reference host keeps it: the constructors and size queries.
#include "host/api/host_array.h"

#include <stdexcept>
#include <utility>

namespace kestrun::host {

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

std::size_t host_array::columns() const {
  std::size_t product = 1;
  for (std::size_t d = 1; d < dimensions.size(); ++d) {
    product *= dimensions[d];
  }
  return product;
}

}  // namespace kestrun::host
