// Matrices as whitespace-separated text: one row per line, as Octave's `save -ascii` writes.
#ifndef KESTRUN_HOST_CLI_MATRIX_TEXT_H
#define KESTRUN_HOST_CLI_MATRIX_TEXT_H

#include <istream>
#include <ostream>
#include <stdexcept>
#include <string>

#include "host/api/host_array.h"

namespace kestrun::host {

// A text that is not a matrix; what() names the source and the line.
class matrix_text_error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads a real double matrix: each line (ended by LF or CR LF; a CR
// anywhere else, as in a text with CR-only line ends, is refused) that
// holds anything but blanks is one row of numbers (strtod syntax, so "NaN" and "Inf" too; a word is
// a number only when all of it is, so a NUL or other byte after the digits makes it none), and
// every row must have as many numbers as the first. Numbers beyond the double range read as IEEE
// rounding to nearest gives them: "1e999" as Inf, "1e-999" as 0. No rows at all give a 0-by-0
// matrix. Example: "1 2\n3 4\n" is [1 2; 3 4]. `source` names the input in
// messages ("A.txt line 2: 3 values, but line 1 has 2").
host_array read_matrix_text(std::istream& in, const std::string& source);
// The same for the file at `path`; matrix_text_error when it cannot be read.
host_array read_matrix_file(const std::string& path);

// Writes a double matrix, one row per line, values separated by one blank
// and printed with 17 significant digits, so reading them back is exact.
void write_matrix_text(std::ostream& out, const host_array& matrix);
// The same to the file at `path`; matrix_text_error when it cannot be written.
void write_matrix_file(const std::string& path, const host_array& matrix);

}  // namespace kestrun::host

#endif  // KESTRUN_HOST_CLI_MATRIX_TEXT_H
