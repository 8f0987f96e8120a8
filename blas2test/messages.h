// The message catalogue, the message writer smessg and the file opener sopen.
#ifndef KESTRUN_BLAS2TEST_MESSAGES_H
#define KESTRUN_BLAS2TEST_MESSAGES_H

#include <span>
#include <string_view>
#include <vector>

#include "blas2test/file_units.h"

namespace kestrun::blas2test {

// Message `number` (1 to 8) of the catalogue, without its trailing blanks.
std::string_view message_text(int number);

// `text` cut into the lines smessg writes: each at most 73 characters, broken
// at the last blank within them, which ends that line and begins the next; a
// run of 73 characters without a blank is cut after its 73rd character, which
// then also begins the next line. The views point into `text`.
std::vector<std::string_view> wrap_message(std::string_view text);

// Writes message `number`, wrapped into lines of at most 73 characters, to the
// unit units[index - 1] when that entry is nonzero, usable, connected and not
// one of the standard units 5 and 6, and otherwise to standard output followed
// by one empty line. Throws write_failed
// when a line cannot be written.
void smessg(file_units& files, std::span<const int> units, int index, int number);

// Connects `name` to `unit` with status code 1 (OLD), 2 (NEW) or 3 (UNKNOWN).
// Sets `error` to 0 on success and to 1 on any failure, including any other
// code (then the file system is not touched). Never ends the run.
void sopen(file_units& files, int unit, std::string_view name, int code, int& error);

}  // namespace kestrun::blas2test

#endif  // KESTRUN_BLAS2TEST_MESSAGES_H
