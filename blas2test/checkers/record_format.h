// Fixed-column fields of the checkers' records and verdict lines.
#ifndef KESTRUN_BLAS2TEST_CHECKERS_RECORD_FORMAT_H
#define KESTRUN_BLAS2TEST_CHECKERS_RECORD_FORMAT_H

#include <initializer_list>
#include <string>
#include <string_view>

namespace kestrun::blas2test::internal {

// `value` right-aligned in `width` columns; a value that does not fit fills
// the field with asterisks, as a fixed-column write does. integer_field(7, 4)
// is "   7", integer_field(-2, 2) is "-2", integer_field(100, 2) is "**".
std::string integer_field(long long value, int width);

// `value` right-aligned in `width` columns with `decimals` digits after the
// point, asterisks when it does not fit: real_field(3.0f, 5, 2) is " 3.00".
std::string real_field(float value, int width, int decimals);

// The subprogram name as records print it: exactly 6 characters, blank-padded
// on the right (trailing blanks kept) or cut after the sixth.
std::string name_field(std::string_view name);

// An option character as a one-character field.
std::string char_field(char option);

// The parts joined into one record line.
std::string concatenate(std::initializer_list<std::string_view> parts);

}  // namespace kestrun::blas2test::internal

#endif  // KESTRUN_BLAS2TEST_CHECKERS_RECORD_FORMAT_H
