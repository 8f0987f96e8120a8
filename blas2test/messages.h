// The message catalogue and the message writer smessg.
#ifndef KESTRUN_BLAS2TEST_MESSAGES_H
#define KESTRUN_BLAS2TEST_MESSAGES_H

#include <string_view>
#include <vector>

#include "blas2test/file_units.h"

namespace kestrun::blas2test {

// The eight messages of the catalogue, by the numbers they have always had.
enum class message {
  dot_products_disagree = 1,  // the dot-product self-check fails
  input_ended = 2,            // standard input ends before the names-file name and unit
  names_file_missing = 3,     // the names file cannot be opened
  names_file_short = 4,       // the names file ends within lines 1-16
  file_lines_short = 5,       // the names file ends within lines 17-21
  prompt = 6,                 // the prompt
  snapshot_not_created = 7,   // a checker cannot create the snapshot file
  summary_not_opened = 8,     // the summary file cannot be opened
};

// The text of message `which`, without its trailing blanks.
std::string_view message_text(message which);

// `text` cut into the lines smessg writes: each at most 73 characters, broken
// at the last blank within them, which ends that line and begins the next; a
// run of 73 characters without a blank is cut after its 73rd character, which
// then also begins the next line. The views point into `text`.
std::vector<std::string_view> wrap_message(std::string_view text);

// Writes message `which`, wrapped into lines of at most 73 characters, to
// `unit` when it is a usable unit connected to a file (not one of the
// standard units 5 and 6), and otherwise (0 included) to standard output
// followed by one empty line. Throws write_failed when a line cannot be
// written.
void smessg(file_units& files, int unit, message which);

}  // namespace kestrun::blas2test

#endif  // KESTRUN_BLAS2TEST_MESSAGES_H
