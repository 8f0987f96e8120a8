// The message catalogue and the message writer smessg with its line wrapping.
#include "blas2test/messages.h"

#include <algorithm>
#include <array>

namespace kestrun::blas2test {

namespace {

// The eight texts exactly as the program has always printed them, their
// spelling included ("ABNORNAL", "UNKOWN"): people and scripts compare them
// character for character, so they are kept verbatim, not corrected.
constexpr std::array<std::string_view, 8> catalogue = {
    " THE COMPILER IS GENERATING BAD CODE FOR IN-LINE DOT PRODUCTS OR IS INCORRECTLY EVALUATING "
    "THE ARITHMETIC EXPRESSIONS J*((J+1)*J)/2 - (J+1)*J*(J-1)/3, J=1 THRU 32.",
    " ABNORMAL OR EARLY END-OF-FILE WHILE READING NAME OF FILE THAT CONTAINS THE NAMES OF THE "
    "SUBPROGRAMS AND THE SUMMARY FILES.",
    " THE ABOVE FILE NAME MUST BE PRESENT ON THE SYSTEM.  IT IS NOT.  THIS FILE CONTAINS THE "
    "NAMES OF THE SUBPROGRAMS AND THE SUMMARY FILES.",
    " ABNORMAL OR EARLY END-OF-FILE WHILE READING NAMES OF SUBPROGRAMS FROM THE ABOVE FILE NAME.",
    " ABNORNAL OR EARLY END-OF-FILE WHILE READING NAMES OF FILES FOR SUMMARY OUTPUT.",
    " ENTER NAME AND UNIT NUMBER OF FILE CONTAINING NAMES OF SUBPROGRAMS AND SUMMARY FILES.  ONE "
    "ITEM PER LINE, PLEASE.",
    " THE SNAP-SHOT FILE OF ACTIVE TESTS CANNOT BE OPENED WITH 'NEW' STATUS OR IT CANNOT BE "
    "DELETED.  THIS FILE SHOULD NOT BE PRESENT ON THE SYSTEM.",
    " THE SUMMARY FILE OF ACTIVE TESTS CANNOT BE OPENED WITH 'UNKOWN' STATUS. THIS FILE SHOULD "
    "NOT BE PRESENT ON THE SYSTEM.",
};

// Longest line the wrapping produces.
constexpr std::size_t line_limit = 73;

}  // namespace

std::string_view message_text(message which) {
  return catalogue.at(static_cast<std::size_t>(static_cast<int>(which) - 1));
}

std::vector<std::string_view> wrap_message(std::string_view text) {
  const std::size_t last_blank = text.find_last_not_of(' ');
  // Positions s and e count from 1, as the line boundaries are described.
  const std::size_t length = last_blank == std::string_view::npos ? 0 : last_blank + 1;
  std::vector<std::string_view> lines;
  std::size_t s = 1;
  for (;;) {
    std::size_t e = std::min(length, s + line_limit - 1);
    if (s >= e) {
      break;
    }
    if (length - s >= line_limit - 1) {
      std::size_t blank = e;
      while (blank > s && text[blank - 1] != ' ') {
        --blank;
      }
      // Without a blank to break at, the line is cut at its 73rd character.
      if (blank > s) {
        e = blank;
      }
    }
    lines.push_back(text.substr(s - 1, e - s + 1));
    s = e;
  }
  return lines;
}

void smessg(file_units& files, int unit, message which) {
  // The standard units are never a summary file: standard input cannot take a
  // message, and standard output takes it with the empty line after it.
  const bool to_summary = unit != 0 && unit != standard_input_unit &&
                          unit != standard_output_unit && file_units::usable(unit) &&
                          files.connected(unit);
  const int destination = to_summary ? unit : standard_output_unit;
  for (const std::string_view line : wrap_message(message_text(which))) {
    files.write_line(destination, line);
  }
  if (!to_summary) {
    files.write_line(standard_output_unit, "");
  }
}

}  // namespace kestrun::blas2test
