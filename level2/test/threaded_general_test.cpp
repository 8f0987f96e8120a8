// sgemv, sgbmv, sger, ssyr, ssyr2, sspr and sspr2 split among threads store
// bit for bit what the plain renderings of the loops store, for every thread
// count of the sweep: every form and triangle, increments 1, -1, 2, -3 and
// 0, orders below, at and above the number of pieces, band widths from 0 to
// wider than the matrix, zeros of both signs, infinities and NaN in the
// data and in alpha and beta, and NaN wherever a call must not read. And a
// large call with the library's own plan really runs on several threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "level2/internal/path_plan.hpp"
#include "level2/test/grid_compare.hpp"
#include "level2/test/plain_loops.hpp"
#include "level2/test/test_data.hpp"
#include "level2/test/thread_sweep.hpp"

namespace kestrun::level2::test {
namespace {

constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float not_a_number = std::numeric_limits<float>::quiet_NaN();

// One kernel call on its own copies of the arrays.
struct call_case {
  std::string description;
  std::vector<float> a, x, y;
  std::function<void(const kernel_set&, std::vector<float>& a, std::vector<float>& x,
                     std::vector<float>& y)>
      call;
};

// Runs c with the plain loops, then with the library's kernels split into
// each swept number of pieces; reports a difference in any array.
void expect_plain_results_on_every_thread_count(const call_case& c) {
  std::vector<float> a0 = c.a, x0 = c.x, y0 = c.y;
  c.call(plain::plain_kernel_set(), a0, x0, y0);
  for (const int threads : swept_thread_counts) {
    std::vector<float> a1 = c.a, x1 = c.x, y1 = c.y;
    {
      const split_calls split(threads);
      c.call(linked_kernel_set(), a1, x1, y1);
    }
    const long in_y = first_difference(y0, y1);
    const long in_x = first_difference(x0, x1);
    const long in_a = first_difference(a0, a1);
    EXPECT_TRUE(in_y < 0 && in_x < 0 && in_a < 0)
        << c.description << " on " << threads << " threads differs (y at " << in_y << ", x at "
        << in_x << ", a at " << in_a << ")";
  }
}

// A value of the cases: about a quarter zeros of either sign; one time in
// special_one_in (never when 0) +Inf, -Inf or NaN; else ordinary.
float draw(test_random& random, std::uint32_t special_one_in) {
  const std::uint32_t r = random.next();
  if (special_one_in > 0 && (r >> 8) % special_one_in == 0) {
    const float special[] = {inf, -inf, not_a_number};
    return special[(r >> 4) % 3];
  }
  if (r % 4 == 0) {
    return (r >> 2) % 2 == 0 ? 0.0f : -0.0f;
  }
  return random.nonzero_value();
}

// The array of a vector of n elements with increment inc: its elements
// drawn, every other position (the gaps, two past the end) NaN.
std::vector<float> vector_array(test_random& random, int n, int inc, std::uint32_t special_one_in) {
  const int step = inc < 0 ? -inc : inc;
  const std::size_t used = inc == 0 ? 1 : static_cast<std::size_t>(n - 1) * step + 1;
  std::vector<float> v(used + 2, not_a_number);
  for (std::size_t i = 0; i < used; i += std::max(step, 1)) {
    v[i] = draw(random, special_one_in);
  }
  return v;
}

// An m-by-n matrix in full storage with leading dimension m + 1, the row
// past the matrix NaN.
std::vector<float> full_array(test_random& random, int m, int n, std::uint32_t special_one_in) {
  const int lda = m + 1;
  std::vector<float> a(static_cast<std::size_t>(lda) * n, not_a_number);
  for (int j = 0; j < n; ++j) {
    for (int i = 0; i < m; ++i) {
      a[static_cast<std::size_t>(j) * lda + i] = draw(random, special_one_in);
    }
  }
  return a;
}

// The alpha and beta of the products, taken in turn: the beta pass's cases
// (0 stores +0, 1 leaves y alone, -0 is 0), alpha 0 (the beta pass only),
// alpha 0 with beta 1 (no effect), infinite and NaN scalars.
struct scalars {
  float alpha, beta;
};
constexpr scalars product_scalars[] = {
    {1.5f, 0.0f},    {1.0f, 1.0f},         {-0.75f, 0.5f}, {0.0f, -2.0f}, {inf, 1.0f},
    {-1.25f, -0.0f}, {not_a_number, 1.0f}, {0.5f, inf},    {0.0f, 1.0f},  {-1.0f, -1.0f},
};
// The alpha of the updates in turn (0 and -0: no effect).
constexpr float update_alphas[] = {1.5f, -0.75f, 0.0f, inf, -2.0f, not_a_number, -0.0f, 1.0f};

struct increments {
  int x, y;
};
// Unit increments (the fast paths), then the others in turn.
constexpr increments other_increments[] = {{-1, -1}, {2, -3}, {-3, 2}, {0, 1},
                                           {1, 2},   {1, -1}, {-1, 1}, {2, 0}};

// An order m-by-n, and a band's width.
struct order {
  int m, n;
};
struct band_width {
  int kl, ku;
};

// A sgemv or sgbmv call: m-by-n, kl and ku (band storage when banded).
struct general_shape {
  int m, n, kl, ku;
};

// Band storage: element (i, j) (from 0) of the band at a[j*lda + ku + i - j],
// lda = kl + ku + 2; every position outside the band NaN.
std::vector<float> band_array(test_random& random, const general_shape& s, int lda,
                              std::uint32_t special_one_in) {
  std::vector<float> a(static_cast<std::size_t>(lda) * s.n, not_a_number);
  for (int j = 0; j < s.n; ++j) {
    const int first = std::max(0, j - s.ku);
    const int last =
        static_cast<int>(std::min<long long>(s.m - 1, static_cast<long long>(j) + s.kl));
    for (int i = first; i <= last; ++i) {
      a[static_cast<std::size_t>(j) * lda + s.ku + i - j] = draw(random, special_one_in);
    }
  }
  return a;
}

std::vector<call_case> general_cases(bool banded) {
  std::vector<general_shape> shapes;
  if (banded) {
    // Widths 0, 1, around the window's range (8 to 64 off-diagonals) and the
    // walks' (256 band columns), wider than the matrix, all on square and
    // oblong matrices: rows ("N") past n + kl and columns ("T") past m + ku
    // meet no band element. The window needs rows enough for its vectors:
    // the largest order gives it to the slices of two and three pieces.
    const band_width widths[] = {{0, 0},     {1, 0},   {0, 1},   {2, 5},    {4, 4},
                                 {5, 4},     {0, 8},   {32, 32}, {33, 32},  {128, 127},
                                 {130, 126}, {100, 0}, {0, 100}, {300, 200}};
    for (const order o : {order{45, 45}, order{70, 33}, order{33, 70}}) {
      for (const band_width w : widths) {
        shapes.push_back({o.m, o.n, w.kl, w.ku});
      }
    }
    for (const band_width w : {band_width{4, 4}, band_width{9, 7}, band_width{32, 32}}) {
      shapes.push_back({230, 220, w.kl, w.ku});
    }
  } else {
    // Orders below the pieces, odd ones, and rows enough for slices of whole
    // cache lines on every swept thread count.
    for (const order o : {order{1, 1}, order{3, 7}, order{7, 3}, order{37, 29}, order{29, 37},
                          order{260, 9}, order{9, 260}}) {
      shapes.push_back({o.m, o.n, 0, 0});
    }
  }
  std::vector<call_case> cases;
  test_random random(banded ? 1700 : 1701);
  int turn = 0;
  for (const general_shape& s : shapes) {
    for (const char* trans : {"N", "T"}) {
      const bool t = trans[0] == 'T';
      for (const increments inc :
           {increments{1, 1}, other_increments[turn / 2 % std::size(other_increments)]}) {
        const scalars sc = product_scalars[turn % std::size(product_scalars)];
        const int lda = banded ? s.kl + s.ku + 2 : s.m + 1;
        call_case c;
        std::ostringstream d;
        d << (banded ? "sgbmv" : "sgemv") << " trans " << trans << " m " << s.m << " n " << s.n;
        if (banded) {
          d << " kl " << s.kl << " ku " << s.ku;
        }
        d << " incx " << inc.x << " incy " << inc.y << " alpha " << sc.alpha << " beta " << sc.beta;
        c.description = d.str();
        c.a = banded ? band_array(random, s, lda, 151) : full_array(random, s.m, s.n, 151);
        c.x = vector_array(random, t ? s.m : s.n, inc.x, turn % 2 == 0 ? 97 : 0);
        c.y = vector_array(random, t ? s.n : s.m, inc.y, 13);
        c.call = [=](const kernel_set& k, std::vector<float>& a, std::vector<float>& x,
                     std::vector<float>& y) {
          if (banded) {
            k.sgbmv(trans, &s.m, &s.n, &s.kl, &s.ku, &sc.alpha, a.data(), &lda, x.data(), &inc.x,
                    &sc.beta, y.data(), &inc.y, 1);
          } else {
            k.sgemv(trans, &s.m, &s.n, &sc.alpha, a.data(), &lda, x.data(), &inc.x, &sc.beta,
                    y.data(), &inc.y, 1);
          }
        };
        cases.push_back(std::move(c));
        ++turn;
      }
    }
  }
  if (banded) {
    // A band as wide as an int allows, in one column: kl + ku + 1 = lda is
    // the largest int, so n + kl and the slices' r0 + kl exceed the range
    // of int. Only column 0, rows 0 .. m-1, is stored (at a[ku + i]).
    for (const char* trans : {"N", "T"}) {
      const general_shape s{300, 1, INT_MAX - 1, 0};
      const int lda = INT_MAX;
      const bool t = trans[0] == 'T';
      call_case c;
      c.description = std::string("sgbmv trans ") + trans + " m 300 n 1 kl INT_MAX-1 ku 0";
      c.a = vector_array(random, s.m, 1, 151);
      c.x = vector_array(random, t ? s.m : s.n, 1, 0);
      c.y = vector_array(random, t ? s.n : s.m, -1, 13);
      c.call = [=](const kernel_set& k, std::vector<float>& a, std::vector<float>& x,
                   std::vector<float>& y) {
        const float alpha = -1.5f, beta = 0.5f;
        const int incx = 1, incy = -1;
        k.sgbmv(trans, &s.m, &s.n, &s.kl, &s.ku, &alpha, a.data(), &lda, x.data(), &incx, &beta,
                y.data(), &incy, 1);
      };
      cases.push_back(std::move(c));
    }
  }
  return cases;
}

std::vector<call_case> rank1_cases() {
  std::vector<call_case> cases;
  test_random random(1702);
  int turn = 0;
  for (const order o : {order{1, 1}, order{3, 7}, order{37, 29}, order{29, 37}, order{9, 100}}) {
    const int m = o.m, n = o.n;
    for (const increments inc : {increments{1, 1}, increments{-1, -1}, increments{2, -3},
                                 increments{-3, 2}, increments{0, 1}, increments{1, 0}}) {
      const float alpha = update_alphas[turn % std::size(update_alphas)];
      call_case c;
      std::ostringstream d;
      d << "sger m " << m << " n " << n << " incx " << inc.x << " incy " << inc.y << " alpha "
        << alpha;
      c.description = d.str();
      c.a = full_array(random, m, n, 53);
      c.x = vector_array(random, m, inc.x, turn % 2 == 0 ? 31 : 0);
      c.y = vector_array(random, n, inc.y, turn % 3 == 0 ? 31 : 0);
      c.call = [=](const kernel_set& k, std::vector<float>& a, std::vector<float>& x,
                   std::vector<float>& y) {
        const int lda = m + 1;
        k.sger(&m, &n, &alpha, x.data(), &inc.x, y.data(), &inc.y, a.data(), &lda);
      };
      cases.push_back(std::move(c));
      ++turn;
    }
  }
  return cases;
}

// ssyr, ssyr2 (full storage, lda = n + 1: the other triangle and the row
// past the matrix NaN), sspr, sspr2 (packed, two NaN past the end).
std::vector<call_case> symmetric_update_cases(bool packed, bool rank2) {
  std::vector<call_case> cases;
  test_random random(1703 + (packed ? 2 : 0) + (rank2 ? 1 : 0));
  int turn = 0;
  const char* name = packed ? (rank2 ? "sspr2" : "sspr") : (rank2 ? "ssyr2" : "ssyr");
  for (const int n : {1, 2, 3, 7, 16, 37, 60}) {
    for (const char* uplo : {"U", "L"}) {
      const bool upper = uplo[0] == 'U';
      for (const increments inc :
           {increments{1, 1}, other_increments[turn / 2 % std::size(other_increments)]}) {
        const float alpha = update_alphas[turn % std::size(update_alphas)];
        call_case c;
        std::ostringstream d;
        d << name << " uplo " << uplo << " n " << n << " incx " << inc.x;
        if (rank2) {
          d << " incy " << inc.y;
        }
        d << " alpha " << alpha;
        c.description = d.str();
        if (packed) {
          c.a = vector_array(random, n * (n + 1) / 2, 1, 53);
        } else {
          c.a = full_array(random, n, n, 53);
          for (int j = 0; j < n; ++j) {
            for (int i = 0; i < n; ++i) {
              if (upper ? i > j : i < j) {
                c.a[static_cast<std::size_t>(j) * (n + 1) + i] = not_a_number;
              }
            }
          }
        }
        c.x = vector_array(random, n, inc.x, turn % 2 == 0 ? 31 : 0);
        c.y = rank2 ? vector_array(random, n, inc.y, turn % 3 == 0 ? 31 : 0) : std::vector<float>{};
        c.call = [=](const kernel_set& k, std::vector<float>& a, std::vector<float>& x,
                     std::vector<float>& y) {
          const int lda = n + 1;
          if (packed && rank2) {
            k.sspr2(uplo, &n, &alpha, x.data(), &inc.x, y.data(), &inc.y, a.data(), 1);
          } else if (packed) {
            k.sspr(uplo, &n, &alpha, x.data(), &inc.x, a.data(), 1);
          } else if (rank2) {
            k.ssyr2(uplo, &n, &alpha, x.data(), &inc.x, y.data(), &inc.y, a.data(), &lda, 1);
          } else {
            k.ssyr(uplo, &n, &alpha, x.data(), &inc.x, a.data(), &lda, 1);
          }
        };
        cases.push_back(std::move(c));
        ++turn;
      }
    }
  }
  return cases;
}

struct kernel_cases {
  const char* kernel;
  std::function<std::vector<call_case>()> cases;
};

void PrintTo(const kernel_cases& k, std::ostream* out) { *out << k.kernel; }

const kernel_cases every_kernel[] = {
    {"sgemv", [] { return general_cases(false); }},
    {"sgbmv", [] { return general_cases(true); }},
    {"sger", rank1_cases},
    {"ssyr", [] { return symmetric_update_cases(false, false); }},
    {"ssyr2", [] { return symmetric_update_cases(false, true); }},
    {"sspr", [] { return symmetric_update_cases(true, false); }},
    {"sspr2", [] { return symmetric_update_cases(true, true); }},
};

class SplitCalls : public testing::TestWithParam<kernel_cases> {};

TEST_P(SplitCalls, StoreWhatThePlainLoopsStoreOnEveryThreadCount) {
  if (!floats_are_single_precision()) {
    GTEST_SKIP() << "x87 excess precision: only error bounds hold in this build";
  }

  const std::vector<call_case> cases = GetParam().cases();

  for (const call_case& c : cases) {
    expect_plain_results_on_every_thread_count(c);
  }
}

INSTANTIATE_TEST_SUITE_P(EveryKernel, SplitCalls, testing::ValuesIn(every_kernel),
                         [](const testing::TestParamInfo<kernel_cases>& info) {
                           return std::string(info.param.kernel);
                         });

// The threads of the process, or 0 where the system does not list them.
int process_threads() {
  std::error_code error;
  int count = 0;
  for (std::filesystem::directory_iterator task("/proc/self/task", error), end;
       !error && task != end; task.increment(error)) {
    ++count;
  }
  return error ? 0 : count;
}

// A call above the plan's threshold, with the plan's own piece count.
struct large_call {
  const char* kernel;
  // The pieces the plan gives the call on the current thread budget.
  std::function<int()> plan_pieces;
  call_case call;
};

void PrintTo(const large_call& c, std::ostream* out) { *out << c.kernel; }

std::vector<large_call> large_calls() {
  std::vector<large_call> calls;
  test_random random(1704);
  constexpr int m = 1024, n = 512;
  for (const char* trans : {"N", "T"}) {
    const bool t = trans[0] == 'T';
    call_case c{std::string("sgemv trans ") + trans + " m 1024 n 512", full_array(random, m, n, 0),
                vector_array(random, t ? m : n, 1, 0), vector_array(random, t ? n : m, 1, 0),
                [=](const kernel_set& k, std::vector<float>& a, std::vector<float>& x,
                    std::vector<float>& y) {
                  const int lda = m + 1, inc = 1;
                  const float alpha = 0.75f, beta = -0.5f;
                  k.sgemv(trans, &m, &n, &alpha, a.data(), &lda, x.data(), &inc, &beta, y.data(),
                          &inc, 1);
                }};
    calls.push_back({t ? "sgemv_T" : "sgemv_N",
                     [=] {
                       return internal::general_pieces({storage_form::full, t, m, n, 0, 0, 1, 1});
                     },
                     std::move(c)});
  }
  call_case ger{"sger m 1024 n 512", full_array(random, m, n, 0), vector_array(random, m, 1, 0),
                vector_array(random, n, 1, 0),
                [=](const kernel_set& k, std::vector<float>& a, std::vector<float>& x,
                    std::vector<float>& y) {
                  const int lda = m + 1, inc = 1;
                  const float alpha = 0.75f;
                  k.sger(&m, &n, &alpha, x.data(), &inc, y.data(), &inc, a.data(), &lda);
                }};
  calls.push_back(
      {"sger", [=] { return internal::update_pieces(internal::index{m} * n, n); }, std::move(ger)});
  const general_shape band{1 << 16, 1 << 16, 3, 3};
  call_case gbmv{"sgbmv trans N m n 65536 kl ku 3", band_array(random, band, 8, 0),
                 vector_array(random, band.n, 1, 0), vector_array(random, band.m, 1, 0),
                 [=](const kernel_set& k, std::vector<float>& a, std::vector<float>& x,
                     std::vector<float>& y) {
                   const int lda = 8, inc = 1;
                   const float alpha = 0.75f, beta = -0.5f;
                   k.sgbmv("N", &band.m, &band.n, &band.kl, &band.ku, &alpha, a.data(), &lda,
                           x.data(), &inc, &beta, y.data(), &inc, 1);
                 }};
  calls.push_back({"sgbmv_N",
                   [=] {
                     return internal::general_pieces(
                         {storage_form::band, false, band.m, band.n, band.kl, band.ku, 1, 1});
                   },
                   std::move(gbmv)});
  call_case syr{
      "ssyr uplo L n 1024",
      full_array(random, m, m, 0),
      vector_array(random, m, 1, 0),
      {},
      [=](const kernel_set& k, std::vector<float>& a, std::vector<float>& x, std::vector<float>&) {
        const int lda = m + 1, inc = 1;
        const float alpha = -1.5f;
        k.ssyr("L", &m, &alpha, x.data(), &inc, a.data(), &lda, 1);
      }};
  calls.push_back({"ssyr", [=] { return internal::update_pieces(internal::packed_size(m), m); },
                   std::move(syr)});
  return calls;
}

class LargeCalls : public testing::TestWithParam<large_call> {};

TEST_P(LargeCalls, RunOnSeveralThreadsWithThePlainLoopsResults) {
  constexpr int budget = 4;
  const call_case& c = GetParam().call;
  std::vector<float> a0 = c.a, x0 = c.x, y0 = c.y;
  c.call(plain::plain_kernel_set(), a0, x0, y0);
  std::vector<float> a1 = c.a, x1 = c.x, y1 = c.y;

  kestrun_set_num_threads(budget);
  const int pieces = GetParam().plan_pieces();
  c.call(linked_kernel_set(), a1, x1, y1);
  const int threads = process_threads();
  kestrun_set_num_threads(0);

  EXPECT_GE(pieces, budget) << c.description;
  if (threads > 0) {
    EXPECT_GE(threads, budget) << c.description << ": the pool's threads";
  }
  if (floats_are_single_precision()) {
    EXPECT_LT(first_difference(y0, y1), 0) << c.description;
    EXPECT_LT(first_difference(a0, a1), 0) << c.description;
  }
}

INSTANTIATE_TEST_SUITE_P(PlanOwnPieces, LargeCalls, testing::ValuesIn(large_calls()),
                         [](const testing::TestParamInfo<large_call>& info) {
                           return std::string(info.param.kernel);
                         });

}  // namespace
}  // namespace kestrun::level2::test
