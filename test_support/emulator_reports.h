// A program's standard error without what an emulator adds to it.
#ifndef KESTRUN_TEST_SUPPORT_EMULATOR_REPORTS_H
#define KESTRUN_TEST_SUPPORT_EMULATOR_REPORTS_H

#include <string>

#include "test_support/text_lines.h"

namespace kestrun::test_support {

// `errors`, a program's standard error, without the line qemu-user adds when
// a process it runs ends by a signal ("qemu: uncaught target signal 11
// (Segmentation fault) - core dumped"): that line is the emulator's, not the
// program's. In native builds `errors` as it is. Inline, so that
// KESTRUN_TESTS_UNDER_EMULATOR is the including test's.
inline std::string program_errors(const std::string& errors) {
#if defined(KESTRUN_TESTS_UNDER_EMULATOR)
  std::string kept;
  for (const std::string& line : lines_of(errors)) {
    if (!line.starts_with("qemu: uncaught target signal ")) {
      kept += line + "\n";
    }
  }
  return kept;
#else
  return errors;
#endif
}

}  // namespace kestrun::test_support

#endif  // KESTRUN_TEST_SUPPORT_EMULATOR_REPORTS_H
