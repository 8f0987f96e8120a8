// Fixed-column fields of the checkers' records and verdict lines.
#include "blas2test/checkers/record_format.h"

#include <cstdio>

namespace kestrun::blas2test::internal {

namespace {

// Builds the fixed-width text fields of record lines; both numeric fields pass through
// right_aligned, so they share its padding and its asterisks on overflow.
std::string right_aligned(std::string text, int width) {
  if (static_cast<int>(text.size()) > width) {
    return std::string(width, '*');
  }
  // The size check above keeps this unsigned subtraction from wrapping.
  return std::string(width - text.size(), ' ') + text;
}

}  // namespace

std::string integer_field(long long value, int width) {
  return right_aligned(std::to_string(value), width);
}

std::string real_field(float value, int width, int decimals) {
  char text[64];
  // Output longer than 63 characters is cut by snprintf, yet still overflows any narrower field
  // and so prints as asterisks.
  std::snprintf(text, sizeof text, "%.*f", decimals, static_cast<double>(value));
  return right_aligned(text, width);
}

std::string name_field(std::string_view name) {
  std::string field(name.substr(0, 6));
  field.resize(6, ' ');
  return field;
}

std::string char_field(char option) { return std::string(1, option); }

std::string concatenate(std::initializer_list<std::string_view> parts) {
  std::string line;
  for (const std::string_view part : parts) {
    line.append(part);
  }
  return line;
}

}  // namespace kestrun::blas2test::internal
