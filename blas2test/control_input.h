// The fields of the control input: fixed-column fields of the names file and
// the free-form unit number read from standard input.
#ifndef KESTRUN_BLAS2TEST_CONTROL_INPUT_H
#define KESTRUN_BLAS2TEST_CONTROL_INPUT_H

#include <optional>
#include <string>
#include <string_view>

namespace kestrun::blas2test {

// Columns `first` to `last` (counted from 1, both included) of `line`, padded
// with blanks where the line is shorter: fixed_text("ab", 2, 4) is "b  ".
std::string fixed_text(std::string_view line, int first, int last);

// The integer in columns `first` to `last` of `line`, blanks in the field
// ignored and an all-blank field read as 0: " -1" and "- 1" are -1, "1 6" is
// 16. Nothing when what remains is not an optional sign followed by digits
// (e.g. "1.5", "ab", "+") or does not fit 32 bits.
std::optional<int> fixed_integer(std::string_view line, int first, int last);

// The logical in column `column` of `line`: T or t is true, F or f is false;
// nothing for any other character, a blank or a missing column included.
std::optional<bool> fixed_flag(std::string_view line, int column);

// The first free-form item of `text`: the first run of characters other than
// blanks, tabs and commas ("  7, 8" gives "7"). Nothing when `text` holds no
// item, as an empty or all-blank line.
std::optional<std::string_view> first_item(std::string_view text);

// The value of a free-form integer item: an optional sign and digits within
// 32 bits. Nothing for anything else ("7.0", "seven", "99999999999").
std::optional<int> integer_item(std::string_view item);

}  // namespace kestrun::blas2test

#endif  // KESTRUN_BLAS2TEST_CONTROL_INPUT_H
