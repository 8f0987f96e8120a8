// Reading the fixed-column fields of the names file and the free-form unit
// number of standard input.
#include "blas2test/control_input.h"

#include <charconv>

namespace kestrun::blas2test {

std::string fixed_text(std::string_view line, int first, int last) {
  // Needs `first` >= 1 and `last` >= `first`: a negative difference would turn into a huge size in
  // the cast.
  std::string field(static_cast<std::size_t>(last - first + 1), ' ');
  const auto start = static_cast<std::size_t>(first - 1);
  // substr throws when the start lies past the end, so a line too short for the field leaves it
  // all blank.
  if (start < line.size()) {
    const std::string_view present = line.substr(start, field.size());
    field.replace(0, present.size(), present);
  }
  return field;
}

std::optional<int> integer_item(std::string_view item) {
  // from_chars takes a minus sign but no plus sign.
  if (!item.empty() && item.front() == '+') {
    item.remove_prefix(1);
    // Without this test "+-5" would read as -5, since from_chars accepts the minus left after the
    // plus is dropped.
    if (!item.empty() && item.front() == '-') {
      return std::nullopt;
    }
  }
  int value = 0;
  const auto [end, error] = std::from_chars(item.data(), item.data() + item.size(), value);
  // Parsing "7.0" succeeds but stops at the point, so `end` must be checked as well as `error`.
  if (error != std::errc{} || end != item.data() + item.size()) {
    return std::nullopt;
  }
  return value;
}

std::optional<int> fixed_integer(std::string_view line, int first, int last) {
  std::string digits;
  for (const char c : fixed_text(line, first, last)) {
    // Only blanks are dropped; a tab stays and makes integer_item fail.
    if (c != ' ') {
      digits.push_back(c);
    }
  }
  if (digits.empty()) {
    return 0;
  }
  return integer_item(digits);
}

std::optional<bool> fixed_flag(std::string_view line, int column) {
  // The field is one character long even past the line's end, so front() is valid.
  switch (fixed_text(line, column, column).front()) {
    case 'T':
    case 't':
      return true;
    case 'F':
    case 'f':
      return false;
    default:
      return std::nullopt;
  }
}

std::optional<std::string_view> first_item(std::string_view text) {
  constexpr std::string_view separators = " \t,";
  const std::size_t start = text.find_first_not_of(separators);
  if (start == std::string_view::npos) {
    return std::nullopt;
  }
  const std::size_t end = text.find_first_of(separators, start);
  // The result points into `text`, whose characters must outlive it.
  return text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
}

}  // namespace kestrun::blas2test
