// Tests of the C interface <kestrun/level2_cblas.h>: every kernel, in both
// layouts, with every option and increments of both signs, gives bit for bit
// the result of the Fortran-convention call that the standard mapping names;
// invalid layouts, options and arguments leave every array untouched.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include <kestrun/level2.h>
#include <kestrun/level2_cblas.h>
#include "level2/test/test_data.hpp"

namespace kestrun::level2::test {
namespace {

constexpr kestrun_cblas_layout row = kestrun_cblas_row_major;
constexpr kestrun_cblas_layout column = kestrun_cblas_col_major;

// The letters the standard mapping gives each option in each layout. A
// row-major matrix is the column-major storage of its transpose: transposes
// and triangles swap, the diagonal option stays.
struct trans_letter {
  // The pair of layout and option is the search key of letter_of, and the letter is what the
  // Fortran-convention call receives.
  kestrun_cblas_layout layout;
  kestrun_cblas_transpose trans;
  const char* letter;
};
// The data are real, so conjugation changes nothing: transposing an already transposed row-major
// matrix gives "N" for both the plain and the conjugate transpose. Column-major calls keep "C"
// distinct from "T", so that letter is exercised too.
constexpr trans_letter trans_letters[] = {
    {column, kestrun_cblas_no_trans, "N"},   {column, kestrun_cblas_trans, "T"},
    {column, kestrun_cblas_conj_trans, "C"}, {row, kestrun_cblas_no_trans, "T"},
    {row, kestrun_cblas_trans, "N"},         {row, kestrun_cblas_conj_trans, "N"},
};
struct uplo_letter {
  kestrun_cblas_layout layout;
  kestrun_cblas_uplo uplo;
  const char* letter;
};
// With lda 2, the row-major element (1, 2) lies at offset 1, which is where column-major storage
// keeps (2, 1). An upper triangle by rows is therefore a lower one by columns.
constexpr uplo_letter uplo_letters[] = {
    {column, kestrun_cblas_upper, "U"},
    {column, kestrun_cblas_lower, "L"},
    {row, kestrun_cblas_upper, "L"},
    {row, kestrun_cblas_lower, "U"},
};
// No layout field is needed, because transposing a matrix leaves its diagonal where it is.
struct diag_letter {
  kestrun_cblas_diag diag;
  const char* letter;
};
constexpr diag_letter diag_letters[] = {{kestrun_cblas_non_unit, "N"}, {kestrun_cblas_unit, "U"}};

// The overloads are chosen by the enumeration's type, so the calls in the kernel table read alike
// for all three options. Each is a linear search in its table.
const char* letter_of(kestrun_cblas_layout layout, kestrun_cblas_transpose trans) {
  for (const trans_letter& t : trans_letters) {
    if (t.layout == layout && t.trans == trans) {
      return t.letter;
    }
  }
  // No entry matched. The slash is none of the option letters in the tables, so a gap in a table
  // shows up as a Fortran call without effect and not as a wrong but valid one.
  return "/";
}
const char* letter_of(kestrun_cblas_layout layout, kestrun_cblas_uplo uplo) {
  for (const uplo_letter& u : uplo_letters) {
    if (u.layout == layout && u.uplo == uplo) {
      return u.letter;
    }
  }
  return "/";
}
const char* letter_of(kestrun_cblas_diag diag) {
  for (const diag_letter& d : diag_letters) {
    if (d.diag == diag) {
      return d.letter;
    }
  }
  return "/";
}

// One call's arguments: the C interface's and, from them, those of the
// Fortran-convention call it stands for.
struct setting {
  kestrun_cblas_layout layout = column;
  kestrun_cblas_transpose trans = kestrun_cblas_no_trans;
  kestrun_cblas_uplo uplo = kestrun_cblas_upper;
  kestrun_cblas_diag diag = kestrun_cblas_non_unit;
  // m and n differ, as do kl and ku below, so that a mapping which forgets to swap them for
  // row-major storage gives another result.
  int m = 3;
  int n = 4;
  int kl = 1;
  int ku = 2;
  int k = 2;
  // Large enough in both layouts: a full matrix needs 3 or 4, the general band kl + ku + 1 = 4 and
  // the symmetric or triangular band k + 1 = 3. The surplus leaves padding between the columns,
  // which the comparisons cover.
  int lda = 6;
  int incx = 1;
  int incy = 1;
  // settings_of overwrites both scalars; the tests of invalid arguments and of LDA use these
  // defaults. alpha must stay nonzero, or a valid sger would change nothing and the LDA test would
  // fail.
  float alpha = 0.75f;
  float beta = -1.25f;

  // Any layout value other than row-major counts as column-major here. That suffices because only
  // the Fortran calls ask, and they run only on settings with one of the two valid layouts.
  bool row_major() const { return layout == row; }
};

std::string describe(const char* kernel, const setting& s) {
  std::ostringstream out;
  // Options are printed as numbers, so that values outside the enumerations, such as layout 103,
  // can be read in a failure message too.
  out << kernel << "(layout " << static_cast<int>(s.layout) << ", trans "
      << static_cast<int>(s.trans) << ", uplo " << static_cast<int>(s.uplo) << ", diag "
      << static_cast<int>(s.diag) << ", m " << s.m << ", n " << s.n << ", kl " << s.kl << ", ku "
      << s.ku << ", k " << s.k << ", lda " << s.lda << ", incx " << s.incx << ", incy " << s.incy
      << ", alpha " << s.alpha << ", beta " << s.beta << ")";
  return out.str();
}

// Every array a call may touch, generously sized: padding and gaps are
// compared too.
struct operands {
  std::vector<float> a;
  std::vector<float> x;
  std::vector<float> y;
};

// Ordinary operands have no zero, so that every valid call changes its
// output; special ones have signed zeros, infinities and NaNs anywhere.
operands make_operands(std::uint64_t seed, grid_values kind) {
  // One generator serves all three arrays, captured by reference below so that each array
  // continues the sequence where the previous one stopped.
  test_random random(seed, kind);
  const auto values = [&random, kind](std::size_t count) {
    std::vector<float> v(count);
    for (float& e : v) {
      e = kind == grid_values::ordinary ? random.nonzero_value() : random.value();
    }
    return v;
  };
  // A braced list is evaluated from left to right, so a, x and y are drawn in a fixed order. The
  // largest call needs 4 columns of lda 6, 24 elements of a, and 4 vector elements at distance 3,
  // 1 + 3·3 = 10; what lies beyond must stay as it was.
  return {values(64), values(24), values(24)};
}

// A kernel's two calls on the same setting.
struct kernel_calls {
  // The third letter carries meaning: the invalid-argument test takes a 'p' there, as in "sspmv"
  // or "stpsv", as the mark of packed storage and skips its LDA case.
  const char* name;
  // Plain function pointers, so the table's lambdas cannot capture anything: all they need comes
  // through the setting and the operands, which they update in place.
  void (*c_call)(const setting&, operands&);
  void (*fortran_call)(const setting&, operands&);
  // The flags decide which options settings_of varies and which invalid values are tried. A flag
  // wrongly false would silently drop those cases; a wrongly true one would expect an ignored
  // option to be rejected.
  bool has_trans;
  bool has_uplo;
  bool has_diag;
  bool has_two_vectors;
};

// The hidden length of a one-character option. It is passed by value after all other arguments,
// once for each option letter: once for sgemv, three times for strmv, not at all for sger.
constexpr kestrun_fortran_length one = 1;

// Dimensions of the Fortran call: the transpose's for a row-major matrix.
int rows(const setting& s) { return s.row_major() ? s.n : s.m; }
// For the default 3-by-4 matrix stored by rows, the Fortran call sees 4 rows and 3 columns.
int columns(const setting& s) { return s.row_major() ? s.m : s.n; }

const kernel_calls kernels[] = {
    {"sgemv",
     [](const setting& s, operands& o) {
       kestrun_cblas_sgemv(s.layout, s.trans, s.m, s.n, s.alpha, o.a.data(), s.lda, o.x.data(),
                           s.incx, s.beta, o.y.data(), s.incy);
     },
     [](const setting& s, operands& o) {
       // Named locals, because the Fortran convention takes the address of every dimension.
       const int m = rows(s), n = columns(s);
       kestrun_sgemv_(letter_of(s.layout, s.trans), &m, &n, &s.alpha, o.a.data(), &s.lda,
                      o.x.data(), &s.incx, &s.beta, o.y.data(), &s.incy, one);
     },
     true, false, false, true},
    {"sgbmv",
     [](const setting& s, operands& o) {
       kestrun_cblas_sgbmv(s.layout, s.trans, s.m, s.n, s.kl, s.ku, s.alpha, o.a.data(), s.lda,
                           o.x.data(), s.incx, s.beta, o.y.data(), s.incy);
     },
     [](const setting& s, operands& o) {
       const int m = rows(s), n = columns(s);
       // Transposing turns subdiagonals into superdiagonals: kl = 1 and ku = 2 become 2 and 1.
       // Their sum, and so the smallest valid LDA, stays the same.
       const int kl = s.row_major() ? s.ku : s.kl, ku = s.row_major() ? s.kl : s.ku;
       kestrun_sgbmv_(letter_of(s.layout, s.trans), &m, &n, &kl, &ku, &s.alpha, o.a.data(), &s.lda,
                      o.x.data(), &s.incx, &s.beta, o.y.data(), &s.incy, one);
     },
     true, false, false, true},
    {"ssymv",
     [](const setting& s, operands& o) {
       kestrun_cblas_ssymv(s.layout, s.uplo, s.n, s.alpha, o.a.data(), s.lda, o.x.data(), s.incx,
                           s.beta, o.y.data(), s.incy);
     },
     [](const setting& s, operands& o) {
       // The matrix equals its transpose, so only the letter of the stored triangle depends on the
       // layout; the order and both vectors pass unchanged.
       kestrun_ssymv_(letter_of(s.layout, s.uplo), &s.n, &s.alpha, o.a.data(), &s.lda, o.x.data(),
                      &s.incx, &s.beta, o.y.data(), &s.incy, one);
     },
     false, true, false, true},
    {"ssbmv",
     [](const setting& s, operands& o) {
       kestrun_cblas_ssbmv(s.layout, s.uplo, s.n, s.k, s.alpha, o.a.data(), s.lda, o.x.data(),
                           s.incx, s.beta, o.y.data(), s.incy);
     },
     [](const setting& s, operands& o) {
       // k counts the diagonals on one side of the main one. It needs no exchange, unlike the two
       // widths of sgbmv.
       kestrun_ssbmv_(letter_of(s.layout, s.uplo), &s.n, &s.k, &s.alpha, o.a.data(), &s.lda,
                      o.x.data(), &s.incx, &s.beta, o.y.data(), &s.incy, one);
     },
     false, true, false, true},
    {"sspmv",
     [](const setting& s, operands& o) {
       kestrun_cblas_sspmv(s.layout, s.uplo, s.n, s.alpha, o.a.data(), o.x.data(), s.incx, s.beta,
                           o.y.data(), s.incy);
     },
     [](const setting& s, operands& o) {
       // Packing the upper triangle by rows gives a(1,1), a(1,2), a(1,3) and so on, the very
       // sequence of the lower triangle packed by columns. The swapped letter alone describes it.
       kestrun_sspmv_(letter_of(s.layout, s.uplo), &s.n, &s.alpha, o.a.data(), o.x.data(), &s.incx,
                      &s.beta, o.y.data(), &s.incy, one);
     },
     false, true, false, true},
    {"strmv",
     [](const setting& s, operands& o) {
       kestrun_cblas_strmv(s.layout, s.uplo, s.trans, s.diag, s.n, o.a.data(), s.lda, o.x.data(),
                           s.incx);
     },
     [](const setting& s, operands& o) {
       // Both the triangle and the transpose letter depend on the layout: row-major upper without
       // transpose becomes "L" with "T". Swapping only one of them would name a different product.
       kestrun_strmv_(letter_of(s.layout, s.uplo), letter_of(s.layout, s.trans), letter_of(s.diag),
                      &s.n, o.a.data(), &s.lda, o.x.data(), &s.incx, one, one, one);
     },
     true, true, true, false},
    {"stbmv",
     [](const setting& s, operands& o) {
       kestrun_cblas_stbmv(s.layout, s.uplo, s.trans, s.diag, s.n, s.k, o.a.data(), s.lda,
                           o.x.data(), s.incx);
     },
     [](const setting& s, operands& o) {
       kestrun_stbmv_(letter_of(s.layout, s.uplo), letter_of(s.layout, s.trans), letter_of(s.diag),
                      &s.n, &s.k, o.a.data(), &s.lda, o.x.data(), &s.incx, one, one, one);
     },
     true, true, true, false},
    {"stpmv",
     [](const setting& s, operands& o) {
       kestrun_cblas_stpmv(s.layout, s.uplo, s.trans, s.diag, s.n, o.a.data(), o.x.data(), s.incx);
     },
     [](const setting& s, operands& o) {
       kestrun_stpmv_(letter_of(s.layout, s.uplo), letter_of(s.layout, s.trans), letter_of(s.diag),
                      &s.n, o.a.data(), o.x.data(), &s.incx, one, one, one);
     },
     true, true, true, false},
    {"strsv",
     [](const setting& s, operands& o) {
       kestrun_cblas_strsv(s.layout, s.uplo, s.trans, s.diag, s.n, o.a.data(), s.lda, o.x.data(),
                           s.incx);
     },
     [](const setting& s, operands& o) {
       // A solve maps exactly as the product does, since the system with a row-major U is the
       // transposed system with the lower triangle that the storage holds by columns.
       kestrun_strsv_(letter_of(s.layout, s.uplo), letter_of(s.layout, s.trans), letter_of(s.diag),
                      &s.n, o.a.data(), &s.lda, o.x.data(), &s.incx, one, one, one);
     },
     true, true, true, false},
    {"stbsv",
     [](const setting& s, operands& o) {
       kestrun_cblas_stbsv(s.layout, s.uplo, s.trans, s.diag, s.n, s.k, o.a.data(), s.lda,
                           o.x.data(), s.incx);
     },
     [](const setting& s, operands& o) {
       kestrun_stbsv_(letter_of(s.layout, s.uplo), letter_of(s.layout, s.trans), letter_of(s.diag),
                      &s.n, &s.k, o.a.data(), &s.lda, o.x.data(), &s.incx, one, one, one);
     },
     true, true, true, false},
    {"stpsv",
     [](const setting& s, operands& o) {
       kestrun_cblas_stpsv(s.layout, s.uplo, s.trans, s.diag, s.n, o.a.data(), o.x.data(), s.incx);
     },
     [](const setting& s, operands& o) {
       kestrun_stpsv_(letter_of(s.layout, s.uplo), letter_of(s.layout, s.trans), letter_of(s.diag),
                      &s.n, o.a.data(), o.x.data(), &s.incx, one, one, one);
     },
     true, true, true, false},
    {"sger",
     [](const setting& s, operands& o) {
       kestrun_cblas_sger(s.layout, s.m, s.n, s.alpha, o.x.data(), s.incx, o.y.data(), s.incy,
                          o.a.data(), s.lda);
     },
     [](const setting& s, operands& o) {
       // Row-major: the transpose is updated, A' := alpha*y*x' + A'.
       const int m = rows(s), n = columns(s);
       // The Fortran call's first vector has one element per row of the updated matrix. For
       // row-major storage that matrix is the 4-by-3 transpose, so y with its 4 elements comes
       // first and x with its 3 second.
       const float* first = s.row_major() ? o.y.data() : o.x.data();
       const float* second = s.row_major() ? o.x.data() : o.y.data();
       // Each increment must follow its vector. The references bind to the setting's own fields,
       // so their addresses stay valid throughout the call.
       const int& first_inc = s.row_major() ? s.incy : s.incx;
       const int& second_inc = s.row_major() ? s.incx : s.incy;
       kestrun_sger_(&m, &n, &s.alpha, first, &first_inc, second, &second_inc, o.a.data(), &s.lda);
     },
     false, false, false, true},
    {"ssyr",
     [](const setting& s, operands& o) {
       kestrun_cblas_ssyr(s.layout, s.uplo, s.n, s.alpha, o.x.data(), s.incx, o.a.data(), s.lda);
     },
     [](const setting& s, operands& o) {
       // x·xᵀ is its own transpose, so unlike sger nothing but the triangle's letter changes with
       // the layout.
       kestrun_ssyr_(letter_of(s.layout, s.uplo), &s.n, &s.alpha, o.x.data(), &s.incx, o.a.data(),
                     &s.lda, one);
     },
     false, true, false, false},
    {"sspr",
     [](const setting& s, operands& o) {
       kestrun_cblas_sspr(s.layout, s.uplo, s.n, s.alpha, o.x.data(), s.incx, o.a.data());
     },
     [](const setting& s, operands& o) {
       kestrun_sspr_(letter_of(s.layout, s.uplo), &s.n, &s.alpha, o.x.data(), &s.incx, o.a.data(),
                     one);
     },
     false, true, false, false},
    {"ssyr2",
     [](const setting& s, operands& o) {
       kestrun_cblas_ssyr2(s.layout, s.uplo, s.n, s.alpha, o.x.data(), s.incx, o.y.data(), s.incy,
                           o.a.data(), s.lda);
     },
     [](const setting& s, operands& o) {
       // x and y are not exchanged for row-major storage. The sum of the two products would be the
       // same in exact arithmetic, but they would be added in the other order and could round
       // differently, and the comparison is by bits.
       kestrun_ssyr2_(letter_of(s.layout, s.uplo), &s.n, &s.alpha, o.x.data(), &s.incx, o.y.data(),
                      &s.incy, o.a.data(), &s.lda, one);
     },
     false, true, false, true},
    {"sspr2",
     [](const setting& s, operands& o) {
       kestrun_cblas_sspr2(s.layout, s.uplo, s.n, s.alpha, o.x.data(), s.incx, o.y.data(), s.incy,
                           o.a.data());
     },
     [](const setting& s, operands& o) {
       kestrun_sspr2_(letter_of(s.layout, s.uplo), &s.n, &s.alpha, o.x.data(), &s.incx, o.y.data(),
                      &s.incy, o.a.data(), one);
     },
     false, true, false, true},
};

// Every setting of a kernel's table: both layouts, each of its options, x and
// (where it has one) y increments of both signs, two pairs of scalars.
std::vector<setting> settings_of(const kernel_calls& kernel) {
  const kestrun_cblas_transpose transposes[] = {kestrun_cblas_no_trans, kestrun_cblas_trans,
                                                kestrun_cblas_conj_trans};
  const kestrun_cblas_uplo triangles[] = {kestrun_cblas_upper, kestrun_cblas_lower};
  const kestrun_cblas_diag diagonals[] = {kestrun_cblas_non_unit, kestrun_cblas_unit};
  // Includes the unit increment, which the kernels may treat in a separate loop, its reverse, and
  // strides with gaps of both signs.
  const int increments[] = {1, -1, 2, -3};
  // The second pair has beta = 0, where y is overwritten and not scaled. Kernels without scalars
  // simply run twice, on different operands.
  const float scalars[][2] = {{0.75f, -1.25f}, {-2.0f, 0.0f}};
  std::vector<setting> settings;
  for (kestrun_cblas_layout layout : {column, row}) {
    for (kestrun_cblas_transpose trans : transposes) {
      for (kestrun_cblas_uplo uplo : triangles) {
        for (kestrun_cblas_diag diag : diagonals) {
          for (int incx : increments) {
            for (int incy : increments) {
              for (const auto& scalar : scalars) {
                // An option the kernel lacks is kept at a single value, so that the nested loops
                // do not repeat equal calls. Of 768 combinations, 192 remain for sgemv (2 layouts,
                // 3 transposes, 4·4 increments, 2 scalar pairs) and 32 for ssyr.
                if ((!kernel.has_trans && trans != kestrun_cblas_no_trans) ||
                    (!kernel.has_uplo && uplo != kestrun_cblas_upper) ||
                    (!kernel.has_diag && diag != kestrun_cblas_non_unit) ||
                    (!kernel.has_two_vectors && incy != 1)) {
                  continue;
                }
                // Dimensions, band widths and LDA keep their defaults, which are valid for every
                // kernel in both layouts; expect_same_result relies on this.
                setting s;
                s.layout = layout;
                s.trans = trans;
                s.uplo = uplo;
                s.diag = diag;
                s.incx = incx;
                s.incy = incy;
                s.alpha = scalar[0];
                s.beta = scalar[1];
                settings.push_back(s);
              }
            }
          }
        }
      }
    }
  }
  return settings;
}

// Runs both calls of `kernel` on copies of the same operands and reports the
// first array whose bits differ (NaN by position, zeros by sign). Every
// setting is valid, so on ordinary values (`must_change`) the call must have
// changed its output: a mapping that made the calls invalid would otherwise
// pass unseen.
void expect_same_result(const kernel_calls& kernel, const setting& s, const operands& data,
                        bool must_change) {
  // Both calls write in place, so each needs its own copy, and the original stays for the check
  // that something changed.
  operands through_c = data;
  operands through_fortran = data;

  kernel.c_call(s, through_c);
  kernel.fortran_call(s, through_fortran);

  const std::string what = describe(kernel.name, s);
  // All three arrays are compared, although a kernel writes only one, so that a stray write to an
  // input by one of the calls is found. The value -1 means that no element differs.
  EXPECT_EQ(first_difference(through_c.a, through_fortran.a), -1) << "A of " << what;
  EXPECT_EQ(first_difference(through_c.x, through_fortran.x), -1) << "x of " << what;
  EXPECT_EQ(first_difference(through_c.y, through_fortran.y), -1) << "y of " << what;
  // The output is A, x or y depending on the kernel, so a change in any of them counts. Looking at
  // the C call's arrays is enough, since the checks above tie the other call's arrays to them.
  EXPECT_FALSE(must_change && same_bits(through_c.a, data.a) && same_bits(through_c.x, data.x) &&
               same_bits(through_c.y, data.y))
      << "no effect: " << what;
}

TEST(CInterface, EveryKernelLayoutOptionAndIncrementSignGivesTheFortranCallsBits) {
  for (const kernel_calls& kernel : kernels) {
    const std::vector<setting> settings = settings_of(kernel);
    for (std::size_t i = 0; i < settings.size(); ++i) {
      for (grid_values kind : {grid_values::ordinary, grid_values::special}) {
        // The seed follows the setting's position, so settings get different operands while a
        // failure can be repeated. Special values are exempt from the change check: a zero in x,
        // for instance, may rightly leave elements as they were.
        expect_same_result(kernel, settings[i], make_operands(i + 1, kind),
                           kind == grid_values::ordinary);
      }
    }
  }
}

// The mapping is the standard one in substance, not just a consistent one:
// row-major storage of a matrix gives the column-major result of the same
// matrix (small integers: every result exact).
TEST(CInterface, RowMajorStorageGivesTheSameProductAsColumnMajor) {
  // A = [1 2 3; 4 5 6], row-major and column-major.
  const float a_rows[] = {1, 2, 3, 4, 5, 6};
  const float a_columns[] = {1, 4, 2, 5, 3, 6};
  const float x[] = {1, -1, 2};
  float y_rows[] = {0, 0};
  float y_columns[] = {0, 0};

  // LDA is the length of a stored line: 3 for the rows here, 2 for the columns in the next call.
  kestrun_cblas_sgemv(row, kestrun_cblas_no_trans, 2, 3, 1.0f, a_rows, 3, x, 1, 0.0f, y_rows, 1);
  kestrun_cblas_sgemv(column, kestrun_cblas_no_trans, 2, 3, 1.0f, a_columns, 2, x, 1, 0.0f,
                      y_columns, 1);

  // 1·1 + 2·(-1) + 3·2 = 5, and for the second row 4·1 + 5·(-1) + 6·2 = 11.
  EXPECT_EQ(bits_of(y_rows[0]), bits_of(5.0f));
  EXPECT_EQ(bits_of(y_rows[1]), bits_of(11.0f));
  EXPECT_TRUE(same_bits(y_rows, y_columns));

  // Upper triangle of U = [2 1; 0 3] row-major {2, 1, *, 3}; x := U*x.
  const float u_rows[] = {2, 1, -99, 3};
  float v[] = {1, 1};
  kestrun_cblas_strmv(row, kestrun_cblas_upper, kestrun_cblas_no_trans, kestrun_cblas_non_unit, 2,
                      u_rows, 2, v, 1);
  // 2·1 + 1·1 = 3 and 3·1 = 3. Taken as an upper triangle by columns, the same storage would bring
  // in the -99 and give 2 - 99 = -97 for the first element.
  EXPECT_EQ(bits_of(v[0]), bits_of(3.0f));
  EXPECT_EQ(bits_of(v[1]), bits_of(3.0f));

  // Row-major rank one: A(i, j) += x(i)*y(j), A 2-by-3 stored by rows.
  float b_rows[] = {0, 0, 0, 0, 0, 0};
  const float p[] = {1, 2};
  const float q[] = {1, 10, 100};
  // The vectors have different lengths and values, so exchanging them without exchanging the
  // dimensions cannot give the expected rows 1·q and 2·q.
  kestrun_cblas_sger(row, 2, 3, 1.0f, p, 1, q, 1, b_rows, 3);
  const float b_expected[] = {1, 10, 100, 2, 20, 200};
  EXPECT_TRUE(same_bits(b_rows, b_expected));
}

// Invalid values of the layout and the options, and arguments the kernel
// rejects (dimensions, LDA too small for the layout), leave every array
// untouched, padding and gaps included.
TEST(CInterface, InvalidLayoutsOptionsAndArgumentsLeaveEveryArrayUntouched) {
  // One way to make a valid default setting ineffective: `spoil` alters the setting, and `applies`
  // tells for which kernels the altered argument matters.
  struct invalid_case {
    const char* what;
    void (*spoil)(setting&);
    bool (*applies)(const kernel_calls&);
  };
  const auto always = [](const kernel_calls&) { return true; };
  const invalid_case cases[] = {
      {"layout 0", [](setting& s) { s.layout = static_cast<kestrun_cblas_layout>(0); }, always},
      {"layout 100", [](setting& s) { s.layout = static_cast<kestrun_cblas_layout>(100); }, always},
      {"layout 103", [](setting& s) { s.layout = static_cast<kestrun_cblas_layout>(103); }, always},
      {"layout -101", [](setting& s) { s.layout = static_cast<kestrun_cblas_layout>(-101); },
       always},
      {"layout 111 (a transpose value)",
       [](setting& s) { s.layout = static_cast<kestrun_cblas_layout>(111); }, always},
      {"trans 110", [](setting& s) { s.trans = static_cast<kestrun_cblas_transpose>(110); },
       [](const kernel_calls& k) { return k.has_trans; }},
      {"trans 114", [](setting& s) { s.trans = static_cast<kestrun_cblas_transpose>(114); },
       [](const kernel_calls& k) { return k.has_trans; }},
      {"trans 78 ('N')", [](setting& s) { s.trans = static_cast<kestrun_cblas_transpose>('N'); },
       [](const kernel_calls& k) { return k.has_trans; }},
      {"uplo 120", [](setting& s) { s.uplo = static_cast<kestrun_cblas_uplo>(120); },
       [](const kernel_calls& k) { return k.has_uplo; }},
      {"uplo 123", [](setting& s) { s.uplo = static_cast<kestrun_cblas_uplo>(123); },
       [](const kernel_calls& k) { return k.has_uplo; }},
      {"uplo 85 ('U')", [](setting& s) { s.uplo = static_cast<kestrun_cblas_uplo>('U'); },
       [](const kernel_calls& k) { return k.has_uplo; }},
      {"diag 130", [](setting& s) { s.diag = static_cast<kestrun_cblas_diag>(130); },
       [](const kernel_calls& k) { return k.has_diag; }},
      {"diag 133", [](setting& s) { s.diag = static_cast<kestrun_cblas_diag>(133); },
       [](const kernel_calls& k) { return k.has_diag; }},
      {"n 0",
       [](setting& s) {
         s.n = 0;
         // With beta = 0, a sgemv that still applied beta despite the empty dimension would clear
         // the m = 3 elements of y, which the comparison would show.
         s.beta = 0.0f;
       },
       always},
      {"n -1", [](setting& s) { s.n = -1; }, always},
      // Packed storage has no LDA.
      {"lda 0", [](setting& s) { s.lda = 0; },
       [](const kernel_calls& k) { return k.name[2] != 'p'; }},
  };
  for (const kernel_calls& kernel : kernels) {
    for (kestrun_cblas_layout layout : {column, row}) {
      for (const invalid_case& c : cases) {
        if (!c.applies(kernel)) {
          continue;
        }
        setting s;
        s.layout = layout;
        // Must follow the assignment of the layout: the layout cases overwrite it, and in the
        // other order the loop would restore a valid one.
        c.spoil(s);
        const operands data = make_operands(7, grid_values::special);
        operands called = data;

        // Only the C call runs. The expected result is the untouched data, and an invalid option
        // has no letter to pass on to the Fortran call.
        kernel.c_call(s, called);

        EXPECT_TRUE(same_bits(called.a, data.a) && same_bits(called.x, data.x) &&
                    same_bits(called.y, data.y))
            << c.what << ": " << describe(kernel.name, s);
      }
    }
  }
}

// LDA is checked against the layout's leading dimension: a row-major sgemv
// or sger needs LDA >= N, a column-major one LDA >= M.
TEST(CInterface, LeadingDimensionIsCheckedForTheLayout) {
  // With m = 3 and n = 4, each layout is tried just below and at its smallest valid LDA. The value
  // 3 decides: it must pass by columns and fail by rows, so a check against the same dimension in
  // both layouts is caught.
  const struct {
    kestrun_cblas_layout layout;
    int lda;
    bool changes;
  } cases[] = {
      {column, 2, false},
      {column, 3, true},
      {row, 3, false},
      {row, 4, true},
  };
  for (const auto& c : cases) {
    for (const kernel_calls& kernel : kernels) {
      // The two kernels with a full rectangular matrix. For the others the bound does not depend
      // on the layout: it is the order n, a band height such as kl + ku + 1, or there is no LDA.
      if (std::string(kernel.name) != "sgemv" && std::string(kernel.name) != "sger") {
        continue;
      }
      setting s;  // m = 3, n = 4
      s.layout = c.layout;
      s.lda = c.lda;
      // Ordinary values have no zeros, so an accepted call is expected to change its output and an
      // unchanged one means that LDA was rejected.
      const operands data = make_operands(11, grid_values::ordinary);
      operands called = data;

      kernel.c_call(s, called);

      // sger writes a and sgemv writes y; x is only read by both.
      const bool changed = !same_bits(called.a, data.a) || !same_bits(called.y, data.y);
      EXPECT_EQ(changed, c.changes) << describe(kernel.name, s);
    }
  }
}

}  // namespace
}  // namespace kestrun::level2::test
