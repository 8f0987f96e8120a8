// Matrices as whitespace-separated text: reading, with line-numbered errors, and exact writing.
#include "host/cli/matrix_text.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

namespace kestrun::host {
namespace {

// The word with each byte outside printable ASCII shown as \xHH.
std::string printable(const std::string& word) {
  std::string shown;
  for (const char byte : word) {
    const auto code = static_cast<unsigned char>(byte);
    if (code >= 0x20 && code < 0x7f) {
      shown += byte;
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", code);
      shown += escaped;
    }
  }
  return shown;
}

// The numbers of one line; matrix_text_error on anything that is not a number.
// A number out of the double range reads as what IEEE rounding gives: 1e999
// as Inf, 1e-999 as 0, 1e-310 as a subnormal.
std::vector<double> parse_row(const std::string& line, const std::string& where) {
  std::vector<double> row;
  std::istringstream words(line);
  std::string word;
  while (words >> word) {
    char* end = nullptr;
    const double value = std::strtod(word.c_str(), &end);
    // A NUL inside the word ends what strtod sees: the whole word must be read.
    if (end == word.c_str() || end != word.c_str() + word.size()) {
      throw matrix_text_error(where + ": '" + printable(word) + "' is not a number");
    }
    row.push_back(value);
  }
  return row;
}

}  // namespace

host_array read_matrix_text(std::istream& in, const std::string& source) {
  std::vector<std::vector<double>> rows;
  std::size_t first_row_line = 0;
  std::string line;
  for (std::size_t number = 1; std::getline(in, line); ++number) {
    const std::string where = source + " line " + std::to_string(number);
    // A CR ends a line only before its LF: a text with CR-only line ends
    // would otherwise read as one long row.
    const std::size_t carriage_return = line.find('\r');
    if (carriage_return != std::string::npos && carriage_return + 1 != line.size()) {
      throw matrix_text_error(where +
                              ": carriage return inside the line (line ends must be LF "
                              "or CR LF)");
    }
    std::vector<double> row = parse_row(line, where);
    if (row.empty()) {
      continue;
    }
    if (rows.empty()) {
      first_row_line = number;
    } else if (row.size() != rows.front().size()) {
      throw matrix_text_error(where + ": " + std::to_string(row.size()) + " values, but line " +
                              std::to_string(first_row_line) + " has " +
                              std::to_string(rows.front().size()));
    }
    rows.push_back(std::move(row));
  }
  if (in.bad()) {
    throw matrix_text_error(source + ": read error");
  }
  const std::size_t m = rows.size();
  const std::size_t n = m == 0 ? 0 : rows.front().size();
  std::vector<double> column_major(m * n);
  for (std::size_t i = 0; i < m; ++i) {
    for (std::size_t j = 0; j < n; ++j) {
      column_major[j * m + i] = rows[i][j];
    }
  }
  return host_array::double_matrix(m, n, std::move(column_major));
}

host_array read_matrix_file(const std::string& path) {
  std::ifstream in(path);
  if (!in) {
    throw matrix_text_error(path + ": cannot open for reading");
  }
  return read_matrix_text(in, path);
}

void write_matrix_text(std::ostream& out, const host_array& matrix) {
  char value[32];
  for (std::size_t i = 0; i < matrix.rows(); ++i) {
    for (std::size_t j = 0; j < matrix.columns(); ++j) {
      std::snprintf(value, sizeof value, "%.17g", matrix.at(i, j));
      out << (j == 0 ? "" : " ") << value;
    }
    out << '\n';
  }
}

void write_matrix_file(const std::string& path, const host_array& matrix) {
  std::ofstream out(path);
  write_matrix_text(out, matrix);
  if (!out.flush()) {
    throw matrix_text_error(path + ": cannot write");
  }
}

}  // namespace kestrun::host
