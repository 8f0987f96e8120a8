// The kestrun gateway: argument checks, copies to and from the work matrices, the solve.
#include "gateway/gateway.h"

#include <cstdio>
#include <string_view>

#include "gateway/syl.h"

namespace kestrun::gateway {
namespace {

constexpr int work_size = max_order * max_order;
// The work matrices: zero at load, kept while the module is loaded.
double a[work_size];
double b[work_size];
double c[work_size];
double x[work_size];

constexpr std::string_view three_inputs_required = "Three input required.";
constexpr std::string_view one_output_required = "One output required.";
constexpr std::string_view size_above_limit = "Matrix size must be <= 100.";

// mexErrMsgTxt does not return: nothing below a call of raise runs.
[[noreturn]] void raise(std::string_view text) { mexerrmsgtxt_(text.data(), text.size()); }

// Room for the longest formatted message, the sizes included.
using message_buffer = char[160];

template <typename... Values>
[[noreturn]] void raise_formatted(const char* format, Values... values) {
  message_buffer text;
  const int length = std::snprintf(text, sizeof text, format, values...);
  raise(std::string_view(text, length < 0 ? 0 : static_cast<std::size_t>(length)));
}

void warn(std::string_view text) { mexwarnmsgtxt_(text.data(), text.size()); }

// Checks what the array is before anything touches its data: asking some
// hosts for the data of a function handle ends the host process.
void require_real_full_matrix(host_handle array, char name) {
  if (mxisdouble_(&array) == 0) {
    raise_formatted("%c must be a double matrix.", name);
  }
  if (mxissparse_(&array) != 0) {
    raise_formatted("%c must be full, not sparse.", name);
  }
  if (mxiscomplex_(&array) != 0) {
    raise_formatted("%c must be real, not complex.", name);
  }
  const host_size dimensions = mxgetnumberofdimensions_(&array);
  if (dimensions != 2) {
    raise_formatted("%c must have 2 dimensions, not %lld.", name,
                    static_cast<long long>(dimensions));
  }
}

void require_size(host_handle array, char name, host_size order) {
  const host_size rows = mxgetm_(&array);
  const host_size columns = mxgetn_(&array);
  if (rows != order || columns != order) {
    raise_formatted("%c must be %lld-by-%lld, not %lld-by-%lld.", name,
                    static_cast<long long>(order), static_cast<long long>(order),
                    static_cast<long long>(rows), static_cast<long long>(columns));
  }
}

void require_square(host_handle array, char name, host_size rows) {
  const host_size columns = mxgetn_(&array);
  if (rows != columns) {
    raise_formatted("%c must be square, not %lld-by-%lld.", name, static_cast<long long>(rows),
                    static_cast<long long>(columns));
  }
}

// The checked order m of the call.
int checked_order(const host_handle* arguments) {
  require_real_full_matrix(arguments[0], 'A');
  require_real_full_matrix(arguments[1], 'B');
  require_real_full_matrix(arguments[2], 'C');
  const host_size rows = mxgetm_(&arguments[0]);
  if (rows > max_order) {
    raise(size_above_limit);
  }
  require_square(arguments[0], 'A', rows);
  require_size(arguments[1], 'B', rows);
  require_size(arguments[2], 'C', rows);
  return static_cast<int>(rows);
}

void report_outcome(syl_outcome outcome) {
  switch (outcome) {
    case syl_outcome::solved:
      return;
    case syl_outcome::perturbed:
      warn(
          "A and -B have equal or very close eigenvalues: the equation is singular or nearly so, "
          "and the result solves a slightly perturbed equation.");
      return;
    case syl_outcome::schur_a_failed:
      raise("The Schur factorisation of A did not converge.");
    case syl_outcome::schur_b_failed:
      raise("The Schur factorisation of B did not converge.");
    case syl_outcome::solution_overflow:
      raise("The solution is too large to represent in double precision.");
  }
}

}  // namespace

void solve_sylvester_call(host_int result_count, host_handle* results, host_int argument_count,
                          const host_handle* arguments) {
  if (argument_count != 3) {
    raise(three_inputs_required);
  }
  if (result_count != 1) {
    raise(one_output_required);
  }
  const int m = checked_order(arguments);
  const host_int count = m * m;
  const host_size order = m;
  const host_int real = 0;
  results[0] = mxcreatedoublematrix_(&order, &order, &real);
  if (m == 0) {
    return;  // the solver's library routines reject an order of 0
  }

  const host_address data_a = mxgetpr_(&arguments[0]);
  const host_address data_b = mxgetpr_(&arguments[1]);
  const host_address data_c = mxgetpr_(&arguments[2]);
  const host_address solution = mxgetpr_(&results[0]);
  mxcopyptrtoreal8_(&data_a, a, &count);
  mxcopyptrtoreal8_(&data_b, b, &count);
  mxcopyptrtoreal8_(&data_c, c, &count);
  report_outcome(syl(a, b, c, x, m));
  mxcopyreal8toptr_(x, &solution, &count);
}

}  // namespace kestrun::gateway
