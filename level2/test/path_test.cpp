// Every path of every matrix-vector kernel, forced, at every band width it
// accepts, stores bit for bit what the plain renderings of the loops store,
// on ordinary and on special values (signed zeros, infinities, NaN), with
// the elements a call must not read set to NaN. One test per kernel and path;
// each prints the band widths it ran.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "level2/internal/path_plan.hpp"
#include "level2/test/grid_compare.hpp"
#include "level2/test/matrix_forms.hpp"
#include "level2/test/plain_loops.hpp"

namespace kestrun::level2::test {
namespace {

using internal::kernel_path;

// Band widths (off-diagonals: k, or kl + ku): the narrow ones, a few inside
// the window's range, and every band threshold of path_thresholds.hpp with
// both its sides.
std::vector<int> band_widths() {
  std::vector<int> widths = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 15, 16, 31, 32, 128};
  for (const internal::index threshold :
       {internal::window_off_diagonals_fewest, internal::window_off_diagonals_most,
        internal::band_walk_columns_most - 1, internal::triangular_band_walk_columns_most - 1,
        internal::walk_from_memory_off_diagonals_fewest,
        internal::upper_product_rows_fewest_off_diagonals,
        internal::lower_tiles_fewest_off_diagonals}) {
    // Both neighbours of a threshold are tried because the plan may choose differently on either
    // side of it. A threshold of 0 would give -1, which is no band width, so negative values are
    // dropped.
    for (const internal::index k : {threshold - 1, threshold, threshold + 1}) {
      if (k >= 0) {
        widths.push_back(static_cast<int>(k));
      }
    }
  }
  // Thresholds may coincide with the listed widths or with each other. std::unique removes only
  // adjacent equal values, so the sort must come first; without this step a width would run twice
  // and be printed twice.
  std::sort(widths.begin(), widths.end());
  widths.erase(std::unique(widths.begin(), widths.end()), widths.end());
  return widths;
}

// The forced path for the lifetime of the object (the plan takes it wherever
// it accepts the call, and its own choice elsewhere).
class forcing {
 public:
  // The forced path is global state, so two of these objects must not be alive at once: the
  // destructor clears the setting and does not restore an earlier one.
  explicit forcing(kernel_path path) { internal::forced_path = path; }
  // A copy would clear the forced path when it died, while the first object was still meant to
  // hold it.
  forcing(const forcing&) = delete;
  forcing& operator=(const forcing&) = delete;
  ~forcing() { internal::forced_path.reset(); }
};

// One kernel call on its own copies of the arrays: runs it with `set`.
struct call_case {
  std::string description;
  // Starting contents, which stay unchanged so that both runs begin from the same values. The
  // triangular cases leave y empty, as their kernels have no second vector.
  std::vector<float> a, x, y;
  // Calls the kernel of `set` on a, x, y (changed in place).
  std::function<void(const kernel_set&, std::vector<float>&, std::vector<float>&,
                     std::vector<float>&)>
      call;
};

// Runs c with the plain loops and with the linked kernels under `path`;
// reports a difference in any array.
void expect_plain_results(const call_case& c, kernel_path path) {
  // The kernels overwrite their arguments, so each run gets fresh copies. Feeding the second run
  // with the output of the first would compare two different calculations.
  std::vector<float> a0 = c.a, x0 = c.x, y0 = c.y;
  c.call(plain::plain_kernel_set(), a0, x0, y0);
  std::vector<float> a1 = c.a, x1 = c.x, y1 = c.y;
  {
    // The inner block limits the forcing to the one call of the linked kernels and ends it before
    // the comparison, so no later call inherits the path.
    const forcing forced(path);
    c.call(linked_kernel_set(), a1, x1, y1);
  }
  // A negative result means no difference. The input arrays are compared as well as the output, so
  // a kernel that stores into a or, for the matrix-vector products, into x is caught too.
  const long in_y = first_difference(y0, y1);
  const long in_x = first_difference(x0, x1);
  const long in_a = first_difference(a0, a1);
  EXPECT_TRUE(in_y < 0 && in_x < 0 && in_a < 0)
      << internal::path_name(path) << ": " << c.description << " differs (y at " << in_y
      << ", x at " << in_x << ", a at " << in_a << ")";
}

// Two NaN follow the last element the kernel may use. A read past the end that enters the
// arithmetic turns a result into NaN, and a store there changes the padding.
std::vector<float> with_padding(std::vector<float> v) {
  v.insert(v.end(), 2, quiet_nan());
  return v;
}

// A band array of n columns, lda rows, element (i, j) from 0 of the band
// (rows j - above .. j + below) at a[j*lda + above + i - j]; every other
// element NaN. Off-diagonal elements scaled by off_scale, the diagonal (when
// strong) of magnitude 1 to 2.
std::vector<float> band_array(test_random& random, int m, int n, int lda, int above, int below,
                              float off_scale, bool strong_diagonal) {
  // The cast comes before the multiplication so that the size is computed in std::size_t and not
  // in int.
  std::vector<float> a(static_cast<std::size_t>(lda) * n, quiet_nan());
  for (int j = 0; j < n; ++j) {
    // The row range is cut at the matrix edges, so band positions outside the matrix keep their
    // NaN. With m and n 5, above 1, below 2 and lda 5, column 0 fills rows 1 to 3 of its five and
    // leaves rows 0 and 4 as NaN.
    for (int i = std::max(0, j - above); i <= std::min(m - 1, j + below); ++i) {
      float v = random.value();
      // The shift goes away from zero, so 0.5 becomes 1.5 and -0.5 becomes -1.5. The solves divide
      // by these elements, and a tiny divisor would blow the solution up. The diagonal is never
      // scaled by off_scale.
      if (i == j && strong_diagonal) {
        const float d = random.nonzero_value();
        v = d < 0 ? d - 1.0f : d + 1.0f;
      } else if (i != j) {
        v = v * off_scale;
      }
      a[static_cast<std::size_t>(j) * lda + above + i - j] = v;
    }
  }
  return a;
}

// The calls of one kernel: for each band width and kind of values, a few
// shapes and options. `plan_of(width, ...)` is not needed: the test asks the
// plan whether the path accepts each call.
struct kernel_cases {
  const char* kernel;
  // When false, the test body passes the single width 0 instead of going through band_widths().
  bool banded;
  // Each entry becomes a test of its own. A path missing from this list is not forced for the
  // kernel at all.
  std::vector<kernel_path> paths;
  // The cases of band width k (0 where the kernel has no band) whose calls
  // the path accepts.
  std::function<std::vector<call_case>(int k, grid_values, kernel_path)> cases;
};

// The call lambdas keep these pointers and run after the loops that made them have ended. That
// works because string literals live as long as the program.
const char* const transposes[] = {"N", "T"};
const char* const triangles[] = {"U", "L"};

std::vector<call_case> general_cases(bool banded, int width, grid_values values, kernel_path path) {
  std::vector<call_case> cases;
  // The seed is fixed by the width, so a failing case can be repeated. Skipped calls draw no
  // numbers, so two paths that accept different calls can see different values for the same shape.
  test_random random(100 + static_cast<std::uint64_t>(width), values);
  struct bands {
    int kl, ku;
  };
  // The band is split evenly, then put wholly below, then wholly above the diagonal. Width 5 gives
  // kl 2 and ku 3, then 5 and 0, then 0 and 5. Small widths repeat a shape, which then runs with
  // new random values.
  const bands shapes[] = {{width / 2, width - width / 2}, {width, 0}, {0, width}};
  for (const bands b : banded ? std::vector<bands>(std::begin(shapes), std::end(shapes))
                              : std::vector<bands>{{0, 0}}) {
    // With n 5 a wide band reaches far outside the matrix, which exercises the clipping at the
    // edges; width + 90 leaves room for many columns with a complete band.
    for (int n : {5, 40, width + 90}) {
      // Square, tall and wide shapes. For n 5 the row counts are 5, 14 and 1, the last one because
      // 5 - 13 is raised to 1.
      for (int m : {n, n + 9, std::max(1, n - 13)}) {
        for (const char* trans : transposes) {
          const bool t = trans[0] == 'T';
          // This must describe the same call that the lambda below makes, or the path would be
          // accepted for one call and run on another.
          const internal::general_call plan_call{
              banded ? storage_form::band : storage_form::full, t, m, n, b.kl, b.ku, 1, 1};
          // A call the path refuses would fall back to the plan's own choice. It would then count
          // as a run of this path without having used it.
          if (!internal::accepts(plan_call, path)) {
            continue;
          }
          // One row more than the storage needs. For the band form that spare row stays NaN in
          // each column; for the full form it holds ordinary random numbers.
          const int lda = banded ? b.kl + b.ku + 2 : m + 1;
          call_case c;
          std::ostringstream d;
          d << (banded ? "sgbmv" : "sgemv") << " trans " << trans << " m " << m << " n " << n
            << " kl " << b.kl << " ku " << b.ku;
          c.description = d.str();
          c.a = banded ? band_array(random, m, n, lda, b.ku, b.kl, 1.0f, false)
                       : random.values(static_cast<std::size_t>(lda) * n);
          c.x = with_padding(random.values(static_cast<std::size_t>(t ? m : n)));
          c.y = with_padding(random.values(static_cast<std::size_t>(t ? n : m)));
          // With alpha zero a kernel has nothing to do beyond scaling y, so the loops under test
          // would not run. beta has no such restriction.
          const float alpha = random.nonzero_value() * 2.0f;
          const float beta = random.value();
          const int kl = b.kl, ku = b.ku;
          // Capturing by value is required: the case outlives the loop variables, and the kernel
          // takes the addresses of m, n, kl and the others, which are then the lambda's own
          // copies.
          c.call = [=](const kernel_set& s, std::vector<float>& a, std::vector<float>& x,
                       std::vector<float>& y) {
            const int inc = 1;
            if (banded) {
              s.sgbmv(trans, &m, &n, &kl, &ku, &alpha, a.data(), &lda, x.data(), &inc, &beta,
                      y.data(), &inc, 1);
            } else {
              s.sgemv(trans, &m, &n, &alpha, a.data(), &lda, x.data(), &inc, &beta, y.data(), &inc,
                      1);
            }
          };
          cases.push_back(std::move(c));
        }
      }
    }
  }
  return cases;
}

std::vector<call_case> symmetric_cases(storage_form form, int k, grid_values values,
                                       kernel_path path) {
  std::vector<call_case> cases;
  test_random random(200 + static_cast<std::uint64_t>(k), values);
  // k + 1 is the smallest order that plain_ssbmv accepts, since it returns without work when k >=
  // n. There, the last column of an upper band is the single complete one.
  for (int n : {k + 1, k + 9, k + 90}) {
    if (form != storage_form::band && n > 100) {
      continue;
    }
    for (const char* uplo : triangles) {
      const bool upper = uplo[0] == 'U';
      const internal::symmetric_call plan_call{form, upper, n, k, 1, 1};
      if (!internal::accepts(plan_call, path)) {
        continue;
      }
      call_case c;
      std::ostringstream d;
      const char* name = form == storage_form::band   ? "ssbmv"
                         : form == storage_form::full ? "ssymv"
                                                      : "sspmv";
      d << name << " uplo " << uplo << " n " << n << " k " << k;
      c.description = d.str();
      const int lda = form == storage_form::band ? k + 2 : n + 1;
      if (form == storage_form::band) {
        // The whole band lies on one side of the diagonal. For upper storage the diagonal sits in
        // row k of each column, counted from 0, and for lower storage in row 0.
        c.a = band_array(random, n, n, lda, upper ? k : 0, upper ? 0 : k, 1.0f, false);
      } else {
        const square_matrix m = random_matrix(random, n, 1.0f, false);
        // The NaN is for the triangle that the kernel must not read. Packed storage has no such
        // elements, so it takes no filler.
        c.a = form == storage_form::full ? full_form(m, upper, lda, quiet_nan())
                                         : packed_form(m, upper);
      }
      c.x = with_padding(random.values(static_cast<std::size_t>(n)));
      c.y = with_padding(random.values(static_cast<std::size_t>(n)));
      const float alpha = random.nonzero_value() * 2.0f;
      const float beta = random.value();
      c.call = [=](const kernel_set& s, std::vector<float>& a, std::vector<float>& x,
                   std::vector<float>& y) {
        const int inc = 1;
        if (form == storage_form::band) {
          s.ssbmv(uplo, &n, &k, &alpha, a.data(), &lda, x.data(), &inc, &beta, y.data(), &inc, 1);
        } else if (form == storage_form::full) {
          s.ssymv(uplo, &n, &alpha, a.data(), &lda, x.data(), &inc, &beta, y.data(), &inc, 1);
        } else {
          s.sspmv(uplo, &n, &alpha, a.data(), x.data(), &inc, &beta, y.data(), &inc, 1);
        }
      };
      cases.push_back(std::move(c));
    }
  }
  return cases;
}

std::vector<call_case> triangular_cases(storage_form form, bool solve, int k, grid_values values,
                                        kernel_path path) {
  std::vector<call_case> cases;
  // The added 1000 gives solves other values than products of the same width.
  test_random random(300 + static_cast<std::uint64_t>(k) + (solve ? 1000 : 0), values);
  for (int n : {k + 1, k + 9, k + 90}) {
    if (form != storage_form::band && n > 100) {
      continue;
    }
    for (const char* uplo : triangles) {
      for (const char* trans : transposes) {
        // With "U" the stored diagonal still holds numbers that are not meant to be used, so a
        // kernel that multiplied or divided by them would be expected to differ from the plain
        // loops.
        for (const char* diag : {"N", "U"}) {
          const internal::triangular_options options{uplo[0] == 'U', trans[0] == 'T',
                                                     diag[0] == 'U'};
          const internal::triangular_call plan_call{
              form,
              solve ? internal::triangular_operation::solve : internal::triangular_operation::product,
              options,
              n,
              k,
              1};
          if (!internal::accepts(plan_call, path)) {
            continue;
          }
          const bool upper = options.upper;
          call_case c;
          std::ostringstream d;
          const char* name = form == storage_form::band   ? (solve ? "stbsv" : "stbmv")
                             : form == storage_form::full ? (solve ? "strsv" : "strmv")
                                                          : (solve ? "stpsv" : "stpmv");
          d << name << " uplo " << uplo << " trans " << trans << " diag " << diag << " n " << n
            << " k " << k;
          c.description = d.str();
          const int lda = form == storage_form::band ? k + 2 : n + 1;
          // For k 4 and n 13 the scale is 1/5. Up to 4 off-diagonal elements meet in a row, so
          // their combined effect stays small and the values in x do not grow quickly from step to
          // step.
          const float off_scale = 1.0f / static_cast<float>(std::min(n, k + 1));
          if (form == storage_form::band) {
            c.a = band_array(random, n, n, lda, upper ? k : 0, upper ? 0 : k, off_scale, solve);
          } else {
            const square_matrix m = random_matrix(random, n, off_scale, solve);
            c.a = form == storage_form::full ? full_form(m, upper, lda, quiet_nan())
                                             : packed_form(m, upper);
          }
          c.x = with_padding(random.values(static_cast<std::size_t>(n)));
          c.call = [=](const kernel_set& s, std::vector<float>& a, std::vector<float>& x,
                       std::vector<float>&) {
            const int inc = 1;
            // The conditional picks a function pointer before the call, so the product and the
            // solve of one storage form share a single argument list.
            if (form == storage_form::band) {
              (solve ? s.stbsv : s.stbmv)(uplo, trans, diag, &n, &k, a.data(), &lda, x.data(), &inc,
                                          1, 1, 1);
            } else if (form == storage_form::full) {
              (solve ? s.strsv : s.strmv)(uplo, trans, diag, &n, a.data(), &lda, x.data(), &inc, 1,
                                          1, 1);
            } else {
              (solve ? s.stpsv : s.stpmv)(uplo, trans, diag, &n, a.data(), x.data(), &inc, 1, 1, 1);
            }
          };
          cases.push_back(std::move(c));
        }
      }
    }
  }
  return cases;
}

std::vector<kernel_cases> all_kernels() {
  using p = kernel_path;
  const std::vector<p> common = {p::loops, p::four_lanes};
  const auto with = [&](std::vector<p> extra) {
    std::vector<p> paths = common;
    paths.insert(paths.end(), extra.begin(), extra.end());
    return paths;
  };
  // form and solve are copied into the returned lambda, because the parameters of this outer call
  // are gone by the time the test asks for cases.
  const auto triangular = [](storage_form form, bool solve) {
    return [=](int k, grid_values v, p path) { return triangular_cases(form, solve, k, v, path); };
  };
  const auto symmetric = [](storage_form form) {
    return [=](int k, grid_values v, p path) { return symmetric_cases(form, k, v, path); };
  };
  // A path listed here has to accept at least one call over the widths tried, otherwise its test
  // fails. For full and packed kernels the width is always 0.
  return {
      {"sgemv", false, common,
       [](int, grid_values v, p path) { return general_cases(false, 0, v, path); }},
      {"sgbmv", true, with({p::band_rows, p::band_dots, p::band_dot_sweeps, p::band_window}),
       [](int k, grid_values v, p path) { return general_cases(true, k, v, path); }},
      {"ssymv", false, common, symmetric(storage_form::full)},
      {"ssbmv", true, with({p::band_rows, p::band_dot_sweeps, p::band_tiles, p::band_window}),
       symmetric(storage_form::band)},
      {"sspmv", false, common, symmetric(storage_form::packed)},
      {"strmv", false, common, triangular(storage_form::full, false)},
      {"stbmv", true, with({p::band_rows, p::band_dots, p::band_window}),
       triangular(storage_form::band, false)},
      {"stpmv", false, common, triangular(storage_form::packed, false)},
      {"strsv", false, common, triangular(storage_form::full, true)},
      {"stbsv", true, with({p::band_dots, p::band_window}), triangular(storage_form::band, true)},
      {"stpsv", false, common, triangular(storage_form::packed, true)},
  };
}

struct kernel_and_path {
  kernel_cases kernel;
  kernel_path path;
};

std::vector<kernel_and_path> every_kernel_and_path() {
  std::vector<kernel_and_path> all;
  for (const kernel_cases& k : all_kernels()) {
    for (const kernel_path path : k.paths) {
      all.push_back({k, path});
    }
  }
  return all;
}

// GoogleTest finds this function by its name and argument type and uses it to print the parameter
// in failure messages, so it must stay in this type's namespace.
void PrintTo(const kernel_and_path& p, std::ostream* out) {
  *out << p.kernel.kernel << ", " << internal::path_name(p.path);
}

class ForcedPaths : public testing::TestWithParam<kernel_and_path> {};

TEST_P(ForcedPaths, StoreWhatThePlainLoopsStore) {
  // Bit equality needs each intermediate result rounded to float. Wider x87 registers round at
  // other moments in the two renderings, so equal formulas may store different bits.
  if (!floats_are_single_precision()) {
    GTEST_SKIP() << "x87 excess precision: only error bounds hold in this build";
  }
  const kernel_and_path& param = GetParam();
  const std::vector<int> widths = param.kernel.banded ? band_widths() : std::vector<int>{0};
  std::ostringstream ran;
  int calls = 0;
  for (const int k : widths) {
    int at_width = 0;
    for (const grid_values values : {grid_values::ordinary, grid_values::special}) {
      for (const call_case& c : param.kernel.cases(k, values, param.path)) {
        expect_plain_results(c, param.path);
        ++at_width;
      }
    }
    // Widths at which the path accepted nothing are left out of the printed list, which shows what
    // was really covered.
    if (at_width > 0 && param.kernel.banded) {
      ran << " " << k;
    }
    calls += at_width;
  }
  // This check stands before the call count below, so that a processor without the instructions
  // reports a skip and not a failure for zero accepted calls.
  const bool eight = internal::path_lanes(param.path) == internal::eight_lanes;
  if (eight && !internal::eight_lanes_runnable()) {
    GTEST_SKIP() << "no eight-lane instructions on this processor";
  }
  // Without this a path that refused every case would pass without having compared anything.
  EXPECT_GT(calls, 0) << "the path accepted no call";
  std::cout << param.kernel.kernel << ", " << internal::path_name(param.path)
            << (param.kernel.banded ? ", band widths:" + ran.str() : std::string()) << " (" << calls
            << " calls)\n";
}

// GoogleTest allows only letters, digits and underscores in parameter names, so spaces in the path
// name are replaced.
std::string test_name(const testing::TestParamInfo<kernel_and_path>& info) {
  std::string path = internal::path_name(info.param.path);
  std::replace(path.begin(), path.end(), ' ', '_');
  return std::string(info.param.kernel.kernel) + "_" + path;
}

INSTANTIATE_TEST_SUITE_P(EveryKernelAndPath, ForcedPaths,
                         testing::ValuesIn(every_kernel_and_path()), test_name);

}  // namespace
}  // namespace kestrun::level2::test
