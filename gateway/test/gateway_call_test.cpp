// The gateway through the reference host: every message and count rule, validation, results.
#include <gtest/gtest.h>
#include <pthread.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "host/api/loaded_module.h"
#include "host/api/module_errors.h"

namespace kestrun::host {
namespace {

// OpenBLAS reads its thread count when it is loaded, which is when the
// module is: one thread, so that the sweeps do not spin idle threads.
const char* module_path_with_one_blas_thread() {
  setenv("OPENBLAS_NUM_THREADS", "1", 0);
  return KESTRUN_MODULE_PATH;
}

const loaded_module& module() {
  static const loaded_module loaded(module_path_with_one_blas_thread());
  return loaded;
}

host_array random_matrix(std::size_t rows, std::size_t columns, unsigned seed) {
  std::mt19937 generator(seed);
  std::uniform_real_distribution<double> uniform(-1.0, 1.0);
  std::vector<double> values(rows * columns);
  for (double& value : values) {
    value = uniform(generator);
  }
  return host_array::double_matrix(rows, columns, std::move(values));
}

// A, B, C of order m with A and B diagonally dominant, so the equation is regular.
std::vector<host_array> regular_equation(std::size_t m, unsigned seed) {
  std::vector<host_array> abc{random_matrix(m, m, seed), random_matrix(m, m, seed + 1),
                              random_matrix(m, m, seed + 2)};
  for (std::size_t i = 0; i < m; ++i) {
    abc[0].real[i * m + i] += 2.0 * static_cast<double>(m);
    abc[1].real[i * m + i] += 2.0 * static_cast<double>(m);
  }
  return abc;
}

// "TEXT [IDENTIFIER]" of the call's error, or "" when it succeeds.
std::string error_of(host_int result_count, const std::vector<host_array>& arguments) {
  try {
    module().call(result_count, arguments);
    return "";
  } catch (const module_error& error) {
    return std::string(error.what()) + " [" + error.identifier() + "]";
  }
}

// Largest element of the residual A*X + X*B - C, relative to the largest
// sum of the magnitudes of its terms (|C| + |A|*|X| + |X|*|B|, element by
// element): of the order of the rounding error whatever the matrices' scale.
double relative_residual(const std::vector<host_array>& abc, const host_array& x) {
  const std::size_t m = x.rows();
  double worst = 0.0;
  double scale = 0.0;
  for (std::size_t j = 0; j < m; ++j) {
    for (std::size_t i = 0; i < m; ++i) {
      double r = -abc[2].at(i, j);
      double magnitude = std::abs(abc[2].at(i, j));
      for (std::size_t k = 0; k < m; ++k) {
        r += abc[0].at(i, k) * x.at(k, j) + x.at(i, k) * abc[1].at(k, j);
        magnitude +=
            std::abs(abc[0].at(i, k) * x.at(k, j)) + std::abs(x.at(i, k) * abc[1].at(k, j));
      }
      worst = std::max(worst, std::abs(r));
      scale = std::max(scale, magnitude);
    }
  }
  return scale > 0.0 ? worst / scale : worst;
}

struct count_case {
  host_int argument_count;
  host_int result_count;
  std::size_t order;
  const char* expected;  // "" for success
};

std::ostream& operator<<(std::ostream& out, const count_case& c) {
  return out << "{nrhs " << c.argument_count << ", nlhs " << c.result_count << ", order " << c.order
             << "}";
}

class GatewayCounts : public testing::TestWithParam<count_case> {};

TEST_P(GatewayCounts, AppliesTheCountAndOrderRules) {
  const count_case& c = GetParam();
  std::vector<host_array> arguments = regular_equation(c.order, 1);
  arguments.resize(static_cast<std::size_t>(c.argument_count), arguments.front());

  const std::string error = error_of(c.result_count, arguments);

  EXPECT_EQ(error, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Messages, GatewayCounts,
    testing::Values(count_case{0, 1, 3, "Three input required. [kestrun:inputCount]"},
                    count_case{2, 1, 3, "Three input required. [kestrun:inputCount]"},
                    count_case{2, 0, 3, "Three input required. [kestrun:inputCount]"},
                    count_case{4, 1, 3, "Three input required. [kestrun:inputCount]"},
                    count_case{4, 2, 3, "Three input required. [kestrun:inputCount]"},
                    count_case{2, 1, 101, "Three input required. [kestrun:inputCount]"},
                    count_case{3, 0, 3, "One output required. [kestrun:outputCount]"},
                    count_case{3, 2, 3, "One output required. [kestrun:outputCount]"},
                    count_case{3, 2, 101, "One output required. [kestrun:outputCount]"},
                    count_case{3, 1, 101, "Matrix size must be <= 100. [kestrun:orderAbove100]"},
                    count_case{3, 1, 100, ""}, count_case{3, 1, 1, ""}, count_case{3, 1, 0, ""}));

host_array with_class(array_class kind) {
  host_array array;
  array.kind = kind;
  array.dimensions = {3, 3};
  return array;
}

host_array complex_matrix() {
  host_array array = random_matrix(3, 3, 9);
  array.complex = true;
  return array;
}

host_array sparse_matrix() {
  host_array array = random_matrix(3, 3, 9);
  array.sparse = true;
  return array;
}

host_array three_dimensional() {
  host_array array = random_matrix(3, 9, 9);
  array.dimensions = {3, 3, 3};
  return array;
}

struct argument_case {
  const char* what;
  std::size_t position;  // 0 for A, 1 for B, 2 for C
  host_array argument;
  const char* expected;
};

std::ostream& operator<<(std::ostream& out, const argument_case& c) { return out << c.what; }

class GatewayArguments : public testing::TestWithParam<argument_case> {};

// Hostile arguments give a message naming the argument before any data is
// touched: the reference host faults on reading a non-double array's data.
TEST_P(GatewayArguments, RejectsArgumentsOutsideTheLimits) {
  const argument_case& c = GetParam();
  std::vector<host_array> arguments = regular_equation(3, 4);
  arguments[c.position] = c.argument;

  const std::string error = error_of(1, arguments);

  EXPECT_EQ(error, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Messages, GatewayArguments,
    testing::Values(argument_case{"function handle A", 0, with_class(array_class::function_handle),
                                  "A must be a double matrix. [kestrun:notDouble]"},
                    argument_case{"cell B", 1, with_class(array_class::cell_array),
                                  "B must be a double matrix. [kestrun:notDouble]"},
                    argument_case{"struct C", 2, with_class(array_class::struct_array),
                                  "C must be a double matrix. [kestrun:notDouble]"},
                    argument_case{"int32 A", 0, with_class(array_class::int32_array),
                                  "A must be a double matrix. [kestrun:notDouble]"},
                    argument_case{"complex B", 1, complex_matrix(),
                                  "B must be real, not complex. [kestrun:notReal]"},
                    argument_case{"sparse C", 2, sparse_matrix(),
                                  "C must be full, not sparse. [kestrun:notFull]"},
                    argument_case{"3-D A", 0, three_dimensional(),
                                  "A must have 2 dimensions, not 3. [kestrun:notTwoDimensional]"},
                    argument_case{"3-D C", 2, three_dimensional(),
                                  "C must have 2 dimensions, not 3. [kestrun:notTwoDimensional]"},
                    argument_case{"A 3-by-2", 0, random_matrix(3, 2, 5),
                                  "A must be square, not 3-by-2. [kestrun:notSquare]"},
                    argument_case{"A 101-by-3", 0, random_matrix(101, 3, 5),
                                  "Matrix size must be <= 100. [kestrun:orderAbove100]"},
                    argument_case{"B 2-by-3", 1, random_matrix(2, 3, 5),
                                  "B must be 3-by-3, not 2-by-3. [kestrun:sizeMismatch]"},
                    argument_case{"B 9-by-1 (nine elements)", 1, random_matrix(9, 1, 5),
                                  "B must be 3-by-3, not 9-by-1. [kestrun:sizeMismatch]"},
                    argument_case{"C 3-by-4", 2, random_matrix(3, 4, 5),
                                  "C must be 3-by-3, not 3-by-4. [kestrun:sizeMismatch]"},
                    argument_case{"C empty", 2, random_matrix(0, 0, 5),
                                  "C must be 3-by-3, not 0-by-0. [kestrun:sizeMismatch]"}));

TEST(Gateway, SolvesWithoutTouchingItsArguments) {
  const std::vector<host_array> abc = regular_equation(7, 21);
  const std::vector<host_array> before = abc;

  const call_result outcome = module().call(1, abc);

  ASSERT_EQ(outcome.results.size(), 1u);
  EXPECT_TRUE(outcome.warnings.empty());
  const host_array& x = outcome.results.front();
  EXPECT_EQ(x.dimensions, (std::vector<std::size_t>{7, 7}));
  EXPECT_LT(relative_residual(abc, x), 1e-13);
  for (std::size_t k = 0; k < abc.size(); ++k) {
    EXPECT_EQ(abc[k].real, before[k].real);
  }
}

TEST(Gateway, SolvesOrderOneAsCOverAPlusB) {
  const std::vector<host_array> abc{host_array::double_matrix(1, 1, {2.0}),
                                    host_array::double_matrix(1, 1, {3.0}),
                                    host_array::double_matrix(1, 1, {10.0})};

  const call_result outcome = module().call(1, abc);

  ASSERT_EQ(outcome.results.size(), 1u);
  EXPECT_NEAR(outcome.results.front().real.at(0), 2.0, 1e-15);
}

TEST(Gateway, ReturnsAnEmptyResultForOrderZero) {
  const std::vector<host_array> abc(3, host_array::double_matrix(0, 0, {}));

  const call_result outcome = module().call(1, abc);

  ASSERT_EQ(outcome.results.size(), 1u);
  EXPECT_EQ(outcome.results.front().dimensions, (std::vector<std::size_t>{0, 0}));
  EXPECT_TRUE(outcome.warnings.empty());
}

// The work matrices hold each problem with leading dimension m: a smaller
// problem after a larger one must not see the larger one's layout or data.
TEST(Gateway, SolvesSuccessiveCallsOfDifferentOrders) {
  for (const std::size_t m : {5u, 100u, 3u, 1u, 64u, 2u}) {
    SCOPED_TRACE(testing::Message() << "order " << m);
    const std::vector<host_array> abc = regular_equation(m, static_cast<unsigned>(m));

    const call_result outcome = module().call(1, abc);

    ASSERT_EQ(outcome.results.size(), 1u);
    EXPECT_EQ(outcome.results.front().rows(), m);
    EXPECT_LT(relative_residual(abc, outcome.results.front()), 1e-12);
  }
}

// The solver's scratch (404 KB at order 100) must not come from the stack.
TEST(Gateway, SolvesOrder100OnAThreadWithASmallStack) {
  struct call_on_thread {
    std::vector<host_array> abc = regular_equation(100, 17);
    double residual = -1.0;
  } job;
  const auto solve = [](void* data) -> void* {
    auto& on_thread = *static_cast<call_on_thread*>(data);
    const call_result outcome = module().call(1, on_thread.abc);
    on_thread.residual = relative_residual(on_thread.abc, outcome.results.front());
    return nullptr;
  };
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, 256 * 1024);
  pthread_t thread;

  ASSERT_EQ(pthread_create(&thread, &attributes, solve, &job), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);

  EXPECT_GE(job.residual, 0.0);
  EXPECT_LT(job.residual, 1e-12);
}

TEST(Gateway, WarnsAndReturnsThePerturbedSolutionOfASingularEquation) {
  const std::vector<host_array> abc{host_array::double_matrix(1, 1, {1.0}),
                                    host_array::double_matrix(1, 1, {-1.0}),
                                    host_array::double_matrix(1, 1, {1.0})};

  const call_result outcome = module().call(1, abc);

  ASSERT_EQ(outcome.results.size(), 1u);
  ASSERT_EQ(outcome.warnings.size(), 1u);
  EXPECT_EQ(outcome.warnings.front().identifier, "kestrun:nearlySingular");
  EXPECT_EQ(outcome.warnings.front().text,
            "A and -B have equal or very close eigenvalues: the equation is singular or nearly "
            "so, and the result solves a slightly perturbed equation.");
}

// A NaN never reaches the Schur iteration (where it would spin until the
// iteration limit and then fail to converge).
TEST(Gateway, RefusesANaNBeforeTheSchurFactorisation) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::vector<host_array> abc = regular_equation(3, 8);
  abc[0].real[1] = nan;

  EXPECT_EQ(error_of(1, abc), "A must not contain NaN or Inf. [kestrun:nonFinite]");
  std::swap(abc[0], abc[1]);
  EXPECT_EQ(error_of(1, abc), "B must not contain NaN or Inf. [kestrun:nonFinite]");
}

// B = −Aᵀ has every eigenvalue of −A: singular at every order, though the
// computed eigenvalues of A and B differ by rounding.
TEST(Gateway, WarnsForBEqualToMinusATransposedAtEveryOrder) {
  for (std::size_t m = 1; m <= 100; ++m) {
    SCOPED_TRACE(testing::Message() << "order " << m);
    std::vector<host_array> abc{random_matrix(m, m, static_cast<unsigned>(m)),
                                random_matrix(m, m, 0), random_matrix(m, m, 7)};
    for (std::size_t j = 0; j < m; ++j) {
      for (std::size_t i = 0; i < m; ++i) {
        abc[1].real[j * m + i] = -abc[0].at(j, i);
      }
    }

    const call_result outcome = module().call(1, abc);

    ASSERT_EQ(outcome.warnings.size(), 1u);
    EXPECT_EQ(outcome.warnings.front().identifier, "kestrun:nearlySingular");
  }
}

host_array normal_matrix(std::size_t m, std::mt19937& generator) {
  std::normal_distribution<double> normal;
  std::vector<double> values(m * m);
  for (double& value : values) {
    value = normal(generator);
  }
  return host_array::double_matrix(m, m, std::move(values));
}

// The number of seeds a sweep runs: the variable's value, else `usual`.
unsigned seeds_from_environment(const char* variable, unsigned usual) {
  const char* setting = std::getenv(variable);
  return setting != nullptr ? static_cast<unsigned>(std::strtoul(setting, nullptr, 10)) : usual;
}

host_array negative_transpose(const host_array& a) {
  host_array b = a;
  for (std::size_t j = 0; j < a.rows(); ++j) {
    for (std::size_t i = 0; i < a.rows(); ++i) {
      b.real[j * a.rows() + i] = -a.at(j, i);
    }
  }
  return b;
}

// B = −Aᵀ is singular at every order. A triangular A has eigenvalues so
// ill-conditioned that the computed eigenvalues of B are far from those of
// −A (the eigenvalue rule misses about one in seven): the solution-size rule
// must catch them, in the 64-bit and 32-bit builds alike.
// KESTRUN_WARNING_SWEEP_SEEDS=N runs N seeds instead of 3.
TEST(Gateway, WarnsForEverySingularEquationOfTheSweep) {
  const unsigned seeds = seeds_from_environment("KESTRUN_WARNING_SWEEP_SEEDS", 3);
  for (const bool triangular : {false, true}) {
    for (unsigned seed = 1; seed <= seeds; ++seed) {
      for (std::size_t m = 1; m <= 100; ++m) {
        SCOPED_TRACE(testing::Message() << (triangular ? "triangular" : "general") << " A, seed "
                                        << seed << ", order " << m);
        std::mt19937 generator(seed * 1000 + static_cast<unsigned>(m));
        host_array a = normal_matrix(m, generator);
        for (std::size_t j = 0; triangular && j < m; ++j) {
          for (std::size_t i = j + 1; i < m; ++i) {
            a.real[j * m + i] = 0.0;
          }
        }
        const std::vector<host_array> abc{a, negative_transpose(a), normal_matrix(m, generator)};

        const call_result outcome = module().call(1, abc);

        ASSERT_EQ(outcome.warnings.size(), 1u);
        EXPECT_EQ(outcome.warnings.front().identifier, "kestrun:nearlySingular");
      }
    }
  }
}

// m·ε·‖X‖·(‖A‖ + ‖B‖)/‖C‖ with ‖M‖ the power of two just above max |M(i,j)|:
// the quantity the solution-size rule compares with 1.
double solution_size_measure(const std::vector<host_array>& abc, const host_array& x) {
  const auto norm = [](const host_array& m) {
    double largest = 0.0;
    for (const double value : m.real) {
      largest = std::max(largest, std::abs(value));
    }
    int exponent = 0;
    std::frexp(largest, &exponent);
    return largest > 0.0 ? std::ldexp(1.0, exponent) : 0.0;
  };
  const double m = static_cast<double>(x.rows());
  return m * std::numeric_limits<double>::epsilon() * norm(x) * (norm(abc[0]) + norm(abc[1])) /
         norm(abc[2]);
}

// Independent random A and B (their eigenvalues apart, though the equation's
// condition reaches 1e6 and more), and the same with diagonals shifted out of
// each other's way: no warning. KESTRUN_FALSE_ALARM_SEEDS=50 runs 10^4 equations.
TEST(Gateway, RaisesNoWarningForRandomRegularEquations) {
  const unsigned seeds = seeds_from_environment("KESTRUN_FALSE_ALARM_SEEDS", 3);
  double largest_measure = 0.0;
  unsigned equations = 0;
  for (unsigned seed = 1; seed <= seeds; ++seed) {
    for (const bool shifted : {false, true}) {
      for (std::size_t m = 1; m <= 100; ++m) {
        SCOPED_TRACE(testing::Message() << (shifted ? "shifted" : "independent")
                                        << " A and B, seed " << seed << ", order " << m);
        std::mt19937 generator(seed * 7919 + static_cast<unsigned>(m));
        std::vector<host_array> abc{normal_matrix(m, generator), normal_matrix(m, generator),
                                    normal_matrix(m, generator)};
        for (std::size_t i = 0; shifted && i < m; ++i) {
          abc[0].real[i * m + i] += 2.0 * std::sqrt(static_cast<double>(m)) + 1.0;
          abc[1].real[i * m + i] += 2.0 * std::sqrt(static_cast<double>(m)) + 1.0;
        }

        const call_result outcome = module().call(1, abc);

        EXPECT_TRUE(outcome.warnings.empty());
        largest_measure =
            std::max(largest_measure, solution_size_measure(abc, outcome.results.front()));
        ++equations;
      }
    }
  }
  std::printf("%u equations, none warned; largest m*eps*||X||*(||A|| + ||B||)/||C|| = %.3g\n",
              equations, largest_measure);
}

struct graded_case {
  const char* what;
  std::vector<double> a_diagonal;
  std::vector<double> b_diagonal;
  std::vector<double> c;     // column by column
  int coefficient_exponent;  // A and B multiplied by 2^this
};

std::ostream& operator<<(std::ostream& out, const graded_case& c) { return out << c.what; }

class GradedRightHandSides : public testing::TestWithParam<graded_case> {};

// Diagonal A and B have the exact solution X(i,j) = C(i,j)/(a(i) + b(j)):
// every element, the smallest of a graded C included, to rounding, also
// where A, B or C are scaled before the solve.
TEST_P(GradedRightHandSides, GiveEveryElementOfTheExactSolution) {
  const graded_case& c = GetParam();
  const std::size_t m = c.a_diagonal.size();
  std::vector<host_array> abc{host_array::double_matrix(m, m, std::vector<double>(m * m, 0.0)),
                              host_array::double_matrix(m, m, std::vector<double>(m * m, 0.0)),
                              host_array::double_matrix(m, m, c.c)};
  for (std::size_t i = 0; i < m; ++i) {
    abc[0].real[i * m + i] = std::ldexp(c.a_diagonal[i], c.coefficient_exponent);
    abc[1].real[i * m + i] = std::ldexp(c.b_diagonal[i], c.coefficient_exponent);
  }

  const call_result outcome = module().call(1, abc);

  EXPECT_TRUE(outcome.warnings.empty());
  const host_array& x = outcome.results.front();
  for (std::size_t j = 0; j < m; ++j) {
    for (std::size_t i = 0; i < m; ++i) {
      const double exact =
          std::ldexp(c.c[j * m + i] / (c.a_diagonal[i] + c.b_diagonal[j]), -c.coefficient_exponent);
      EXPECT_NEAR(x.at(i, j), exact, 4 * std::numeric_limits<double>::epsilon() * std::abs(exact))
          << "element (" << i + 1 << ", " << j + 1 << ")";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Exact, GradedRightHandSides,
    testing::Values(
        graded_case{"[1e160 1e-170; 1 1]", {1, 2}, {3, 4}, {1e160, 1, 1e-170, 1}, 0},
        graded_case{"[1e200 1e-200; 1 1], B = 0", {1, 1}, {0, 0}, {1e200, 1, 1e-200, 1}, 0},
        graded_case{"1e-300 to 1e300",
                    {1, 2, 3},
                    {4, 5, 6},
                    {1e300, 1e-300, 1e200, 1e-200, 1e100, 1e-100, 1, 1e-250, 1e250},
                    0},
        graded_case{
            "near the top: 1e307 and 1e-300", {1, 2}, {1, 2}, {1e307, 1e-300, -1e-290, 3e306}, 0},
        graded_case{"C scaled down from 1e308, 1e-290 kept",
                    {2, 3},
                    {2, 3},
                    {1.7e308, -1e-290, 1e-280, 1.6e308},
                    0},
        graded_case{"A and B near 2^-700", {1, 2}, {3, 4}, {1e-100, 1e-300, 1, 1e-10}, -700},
        graded_case{"A and B near 2^700", {1, 2}, {3, 4}, {1e300, 1e100, 1e200, 1e250}, 700},
        graded_case{"tiny C, scaled up", {1, 2}, {3, 4}, {1e-300, 1e-310, 2e-305, 1e-320}, 0}));

host_array scaled_copy(const host_array& m, int exponent) {
  host_array copy = m;
  for (double& value : copy.real) {
    value = std::ldexp(value, exponent);
  }
  return copy;
}

// A·X + X·B = C gives 2^(j−k)·X for 2^k·A, 2^k·B and 2^j·C; inside the safe
// range as the same call sequence, outside it after scaling, to rounding.
TEST(Gateway, SolvesScaledCopiesOfAnEquationAlike) {
  const std::vector<host_array> abc = regular_equation(6, 31);
  const host_array x = module().call(1, abc).results.front();
  for (const int k : {-1000, -700, -501, -499, 0, 300, 499, 501, 800, 1000}) {
    for (const int j : {-1020, -600, -400, 0, 400, 600, 1016}) {
      if (j - k > 1000 || j - k < -1000) {
        continue;  // X would leave the double range
      }
      SCOPED_TRACE(testing::Message() << "A and B times 2^" << k << ", C times 2^" << j);
      const std::vector<host_array> scaled{scaled_copy(abc[0], k), scaled_copy(abc[1], k),
                                           scaled_copy(abc[2], j)};

      const call_result outcome = module().call(1, scaled);

      EXPECT_TRUE(outcome.warnings.empty());
      const host_array unscaled = scaled_copy(outcome.results.front(), k - j);
      double largest_difference = 0.0;
      for (std::size_t e = 0; e < x.real.size(); ++e) {
        largest_difference = std::max(largest_difference, std::abs(unscaled.real[e] - x.real[e]));
      }
      EXPECT_LT(largest_difference, 1e-15);
    }
  }
}

// X(:,1) = [2^1014; 2^1015; -2^1015] fits a double, but with C left as it is
// the quasi-triangular solve forms 512·2^1015 - 512·2^1015 = Inf - Inf: the
// equation is solved again with C scaled below 2^900, where nothing overflows.
TEST(Gateway, SolvesAgainWithCScaledFurtherDownWhenTheFirstSolveOverflows) {
  const std::vector<host_array> abc{
      host_array::double_matrix(3, 3, {1, 0, 0, 512, 1, 0, 512, 0, 1}),
      host_array::double_matrix(3, 3, std::vector<double>(9, 0.0)),
      host_array::double_matrix(3, 3, {0x1p1014, 0x1p1015, -0x1p1015, 1, 1, 1, 1, 2, 3})};

  const call_result outcome = module().call(1, abc);

  EXPECT_TRUE(outcome.warnings.empty());
  EXPECT_EQ(outcome.results.front().real,
            (std::vector<double>{0x1p1014, 0x1p1015, -0x1p1015, -1023, 1, 1, -2559, 2, 3}));
}

TEST(Gateway, RaisesTheTooLargeErrorForASolutionBeyondTheDoubleRange) {
  // X = 1e200 / 2e-200 = 5e399.
  const std::vector<host_array> abc{host_array::double_matrix(1, 1, {1e-200}),
                                    host_array::double_matrix(1, 1, {1e-200}),
                                    host_array::double_matrix(1, 1, {1e200})};

  EXPECT_EQ(error_of(1, abc),
            "The solution is too large to represent in double precision. "
            "[kestrun:solutionTooLarge]");
}

TEST(Gateway, CallsRequestingMoreResultsThanTheHostTableHoldsAreRefusedByTheHost) {
  const std::vector<host_array> abc = regular_equation(2, 3);

  EXPECT_THROW(module().call(loaded_module::max_results + 1, abc), host_fault);
}

TEST(Gateway, ReportsItsCompatibilityText) { EXPECT_EQ(module().version(), "MATLAB 5 compatible"); }

}  // namespace
}  // namespace kestrun::host
