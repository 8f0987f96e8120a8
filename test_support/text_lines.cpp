/*
 * Splits a text into lines with repeated getline calls.
 */
#include "test_support/text_lines.h"

#include <sstream>

namespace kestrun::test_support {

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  // Blank lines are kept: "a\n\nb\n" gives "a", "" and "b".
  for (std::string line; std::getline(stream, line);) {
    lines.push_back(line);
  }
  return lines;
}

}  // namespace kestrun::test_support
