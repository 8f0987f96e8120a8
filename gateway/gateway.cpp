// The kestrun gateway: argument checks, copies to and from the work matrices, the solve.
#include "gateway/gateway.h"

#include <cstdio>
#include <string_view>

#include "gateway/element_range.h"
#include "gateway/near_singularity.h"
#include "gateway/syl.h"

namespace kestrun::gateway {
namespace {

constexpr int work_size = max_order * max_order;
// The work matrices: zero at load, kept while the module is loaded.
double a[work_size];
double b[work_size];
double c[work_size];
double x[work_size];

// A message of the module with the identifier it is raised with.
struct message {
  std::string_view identifier;
  std::string_view text;
};

constexpr message three_inputs_required{"kestrun:inputCount", "Three input required."};
constexpr message one_output_required{"kestrun:outputCount", "One output required."};
constexpr message size_above_limit{"kestrun:orderAbove100", "Matrix size must be <= 100."};
constexpr message schur_a_failed{"kestrun:schurNotConverged",
                                 "The Schur factorisation of A did not converge."};
constexpr message schur_b_failed{"kestrun:schurNotConverged",
                                 "The Schur factorisation of B did not converge."};
constexpr message solution_too_large{"kestrun:solutionTooLarge",
                                     "The solution is too large to represent in double precision."};
constexpr message nearly_singular_warning{
    "kestrun:nearlySingular",
    "A and -B have equal or very close eigenvalues: the equation is singular or nearly so, "
    "and the result solves a slightly perturbed equation."};

// mexErrMsgIdAndTxt does not return: nothing below a call of raise runs.
[[noreturn]] void raise(const message& error) {
  mexerrmsgidandtxt_(error.identifier.data(), error.text.data(), error.identifier.size(),
                     error.text.size());
}

// Room for the longest formatted message, the sizes included.
using message_buffer = char[160];

template <typename... Values>
[[noreturn]] void raise_formatted(std::string_view identifier, const char* format,
                                  Values... values) {
  message_buffer text;
  const int length = std::snprintf(text, sizeof text, format, values...);
  raise({identifier, std::string_view(text, length < 0 ? 0 : static_cast<std::size_t>(length))});
}

void warn(const message& warning) {
  mexwarnmsgidandtxt_(warning.identifier.data(), warning.text.data(), warning.identifier.size(),
                      warning.text.size());
}

// Checks what the array is before anything touches its data: asking some
// hosts for the data of a function handle ends the host process.
void require_real_full_matrix(host_handle array, char name) {
  if (mxisdouble_(&array) == 0) {
    raise_formatted("kestrun:notDouble", "%c must be a double matrix.", name);
  }
  if (mxissparse_(&array) != 0) {
    raise_formatted("kestrun:notFull", "%c must be full, not sparse.", name);
  }
  if (mxiscomplex_(&array) != 0) {
    raise_formatted("kestrun:notReal", "%c must be real, not complex.", name);
  }
  const host_size dimensions = mxgetnumberofdimensions_(&array);
  if (dimensions != 2) {
    raise_formatted("kestrun:notTwoDimensional", "%c must have 2 dimensions, not %lld.", name,
                    static_cast<long long>(dimensions));
  }
}

void require_size(host_handle array, char name, host_size order) {
  const host_size rows = mxgetm_(&array);
  const host_size columns = mxgetn_(&array);
  if (rows != order || columns != order) {
    raise_formatted("kestrun:sizeMismatch", "%c must be %lld-by-%lld, not %lld-by-%lld.", name,
                    static_cast<long long>(order), static_cast<long long>(order),
                    static_cast<long long>(rows), static_cast<long long>(columns));
  }
}

void require_square(host_handle array, char name, host_size rows) {
  const host_size columns = mxgetn_(&array);
  if (rows != columns) {
    raise_formatted("kestrun:notSquare", "%c must be square, not %lld-by-%lld.", name,
                    static_cast<long long>(rows), static_cast<long long>(columns));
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

// The range of the work matrix `values` of the argument `name`; refuses NaN and Inf.
element_range finite_range(const double* values, int count, char name) {
  const element_range range = range_of(values, count);
  if (!range.finite) {
    raise_formatted("kestrun:nonFinite", "%c must not contain NaN or Inf.", name);
  }
  return range;
}

void raise_schur_failure(syl_outcome outcome) {
  switch (outcome) {
    case syl_outcome::solved:
    case syl_outcome::perturbed:
      return;
    case syl_outcome::schur_a_failed:
      raise(schur_a_failed);
    case syl_outcome::schur_b_failed:
      raise(schur_b_failed);
  }
}

// The solve again, with C copied from the host once more (syl overwrote
// it) and scaled by 2^t: for an overflow inside the first solve with C near
// the top of the double range. Cold, like the next function: ordinary
// equations never take them, and their code stays out of the way of the
// call's hot path in the instruction cache.
[[gnu::cold]] [[gnu::noinline]] syl_result solve_again(host_address data_c, host_int count, int t,
                                                       int m, element_range& range_x) {
  mxcopyptrtoreal8_(&data_c, c, &count);
  scale_by_power_of_two(c, count, t);
  const syl_result solved = syl(a, b, c, x, m);
  range_x = range_of(x, count);
  return solved;
}

// x := 2^exponent·x/scale; true when every element is still finite.
[[gnu::cold]] [[gnu::noinline]] bool undo_scaling(host_int count, double scale, int exponent) {
  divide_and_scale_by_power_of_two(x, count, scale, exponent);
  return range_of(x, count).finite;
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
  const element_range range_a = finite_range(a, count, 'A');
  const element_range range_b = finite_range(b, count, 'B');
  const element_range range_c = finite_range(c, count, 'C');

  // A·X + X·B = C has the same X as (2^s·A)·X + X·(2^s·B) = 2^s·C, and
  // 2^t·C gives 2^t·X: exact in binary. Each factor is the least power of
  // two that brings its matrices into the range where the solve is safe;
  // ordinary equations go through the solver as they are (s = t = 0).
  const int s = coefficient_scaling(joint_range(range_a, range_b));
  const element_range scaled_a = shifted(range_a, s);
  const element_range scaled_b = shifted(range_b, s);
  const element_range scaled_a_b = joint_range(scaled_a, scaled_b);
  if (s != 0) {
    scale_by_power_of_two(a, count, s);
    scale_by_power_of_two(b, count, s);
  }
  int t = right_hand_side_scaling(range_c, scaled_a_b, right_hand_side_exponent_high);
  if (t != 0) {
    scale_by_power_of_two(c, count, t);
  }
  syl_result solved = syl(a, b, c, x, m);
  raise_schur_failure(solved.outcome);
  element_range range_x = range_of(x, count);
  if (!range_x.finite) {
    const int safe_t = right_hand_side_scaling(range_c, scaled_a_b, right_hand_side_exponent_safe);
    if (safe_t != t) {
      t = safe_t;
      solved = solve_again(data_c, count, t, m, range_x);
    }
  }

  // x solves the scaled equation for scale·C. The warning is decided on it,
  // before the solution is known to be representable, so that a singular
  // equation whose X overflows is warned of before the error.
  const bool warn_singular =
      nearly_singular(solved, {m, scaled_a, scaled_b, shifted(range_c, t), range_x});
  bool representable = range_x.finite && solved.scale > 0.0;
  if (representable && (solved.scale < 1.0 || s != t)) {
    representable = undo_scaling(count, solved.scale, s - t);
  }
  if (warn_singular) {
    warn(nearly_singular_warning);
  }
  if (!representable) {
    raise(solution_too_large);
  }
  mxcopyreal8toptr_(x, &solution, &count);
}

}  // namespace kestrun::gateway
