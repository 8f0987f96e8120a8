// The lines of a text, for tests that compare a program's output line by line.
#ifndef KESTRUN_TEST_SUPPORT_TEXT_LINES_H
#define KESTRUN_TEST_SUPPORT_TEXT_LINES_H

#include <string>
#include <vector>

namespace kestrun::test_support {

// The lines of `text` without their line ends; a last line without one
// counts, an empty text has none.
std::vector<std::string> lines_of(const std::string& text);

}  // namespace kestrun::test_support

#endif  // KESTRUN_TEST_SUPPORT_TEXT_LINES_H
