// The module's results on a grid of ordinary equations, bit for bit.
//
// Every equation of the grid is solved twice in this process: by the module,
// through the reference host, and by the bare LAPACK and BLAS call sequence of
// the Schur method run here on the very library the module calls. The two
// must agree in every bit, whatever the processor, its byte order and the
// LAPACK build. Where fingerprints of the results were recorded for the
// LAPACK build at hand, they must hold too: they catch a change of the call
// sequence that the test's own sequence would follow.
//
// The grid's inputs are exact binary fractions made from integers, so they
// are the same in every build. OpenBLAS runs its Prescott kernels, which
// every x86 processor runs, on one thread: it would otherwise pick its
// kernels by the processor it finds, and the fingerprints would hold on one
// machine only.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "gateway/lapack.h"
#include "host/api/loaded_module.h"

namespace kestrun::host {
namespace {

// OpenBLAS reads its settings when it is loaded, which is when the module is
// (the test does not link LAPACK itself).
const char* module_path_with_fixed_blas_kernels() {
  setenv("OPENBLAS_CORETYPE", "Prescott", 1);
  setenv("OPENBLAS_NUM_THREADS", "1", 1);
  return KESTRUN_MODULE_PATH;
}

const loaded_module& module() {
  static const loaded_module loaded(module_path_with_fixed_blas_kernels());
  return loaded;
}

// The loaded module's handle: dlsym through it searches the module, which
// exports only its gateway, then the libraries it depends on, in the order in
// which the module's own calls bind to them.
void* module_and_its_libraries() {
  module();
  static void* const handle = dlopen(KESTRUN_MODULE_PATH, RTLD_NOW | RTLD_NOLOAD);
  return handle;
}

// The routine `name` of the LAPACK and BLAS the loaded module calls.
template <typename routine>
routine* module_routine(const char* name) {
  void* const handle = module_and_its_libraries();
  void* const address = handle != nullptr ? dlsym(handle, name) : nullptr;
  if (address == nullptr) {
    ADD_FAILURE() << "the module's libraries define no " << name;
  }
  return reinterpret_cast<routine*>(address);
}

struct lapack_routines {
  decltype(&dlacpy_) dlacpy = module_routine<decltype(dlacpy_)>("dlacpy_");
  decltype(&dgehrd_) dgehrd = module_routine<decltype(dgehrd_)>("dgehrd_");
  decltype(&dorghr_) dorghr = module_routine<decltype(dorghr_)>("dorghr_");
  decltype(&dhseqr_) dhseqr = module_routine<decltype(dhseqr_)>("dhseqr_");
  decltype(&dtrsyl_) dtrsyl = module_routine<decltype(dtrsyl_)>("dtrsyl_");
  decltype(&dgemm_) dgemm = module_routine<decltype(dgemm_)>("dgemm_");
};

const lapack_routines& lapack() {
  static const lapack_routines routines;
  return routines;
}

using matrix = std::vector<double>;  // column by column, leading dimension n

// Q := Schur vectors and T := real Schur form of `m`, as the solver makes
// them: Hessenberg reduction with LWORK = 2n, Q formed from the reflectors,
// then the Schur iteration on the Hessenberg part. The elements of T below
// the first subdiagonal are left unwritten by the solver (they hold what an
// earlier call left); here they are NaN, so a LAPACK that read them would
// show it.
void factorise(const matrix& m, matrix& q, matrix& t, int n) {
  const int ilo = 1;
  const int lwork = 2 * n;
  std::vector<double> tau(static_cast<std::size_t>(n)), work(static_cast<std::size_t>(lwork));
  std::vector<double> wr(static_cast<std::size_t>(n)), wi(static_cast<std::size_t>(n));
  int info = 0;
  q.assign(m.size(), 0.0);
  t.assign(m.size(), std::numeric_limits<double>::quiet_NaN());
  lapack().dlacpy("A", &n, &n, m.data(), &n, q.data(), &n, 1);
  lapack().dgehrd(&n, &ilo, &n, q.data(), &n, tau.data(), work.data(), &lwork, &info);
  for (int j = 0; j < n; ++j) {
    for (int i = 0; i <= std::min(j + 1, n - 1); ++i) {
      t[j * n + i] = q[j * n + i];
    }
  }
  lapack().dorghr(&n, &ilo, &n, q.data(), &n, tau.data(), work.data(), &lwork, &info);
  lapack().dhseqr("S", "V", &n, &ilo, &n, t.data(), &n, wr.data(), wi.data(), q.data(), &n,
                  work.data(), &lwork, &info, 1, 1);
  EXPECT_EQ(info, 0) << "the Schur iteration did not converge";
}

// out := op(left)·op(right).
void multiply(const char* op_left, const char* op_right, const matrix& left, const matrix& right,
              matrix& out, int n) {
  const double one = 1.0;
  const double zero = 0.0;
  out.assign(left.size(), 0.0);
  lapack().dgemm(op_left, op_right, &n, &n, &n, &one, left.data(), &n, right.data(), &n, &zero,
                 out.data(), &n, 1, 1);
}

// X of A·X + X·B = C by the bare call sequence of the Schur method, for
// equations that need no scaling (dtrsyl's scale stays 1).
matrix bare_schur_method(const matrix& a, const matrix& b, matrix c, int n) {
  matrix ua, ta, ub, tb, w, x;
  factorise(a, ua, ta, n);
  factorise(b, ub, tb, n);
  multiply("T", "N", ua, c, w, n);
  multiply("N", "N", w, ub, c, n);
  const int isgn = 1;
  double scale = 1.0;
  int info = 0;
  lapack().dtrsyl("N", "N", &isgn, &n, &n, ta.data(), &n, tb.data(), &n, c.data(), &n, &scale,
                  &info, 1, 1);
  EXPECT_EQ(scale, 1.0) << "an ordinary equation needs no scaling";
  multiply("N", "N", ua, c, x, n);
  multiply("N", "T", x, ub, w, n);
  return w;
}

// Values k/2^19 - 1 in [-1, 1) from a linear congruential sequence: exact in every build.
class dyadic_sequence {
 public:
  explicit dyadic_sequence(std::uint32_t seed) : state_(seed) {}
  double next() {
    state_ = state_ * 1664525u + 1013904223u;
    return static_cast<double>(state_ >> 12) / 524288.0 - 1.0;
  }

 private:
  std::uint32_t state_;
};

enum class equation_kind { dense, diagonally_dominant, triangular, singular };

const char* name_of(equation_kind kind) {
  switch (kind) {
    case equation_kind::dense:
      return "dense";
    case equation_kind::diagonally_dominant:
      return "diagonally_dominant";
    case equation_kind::triangular:
      return "triangular";
    case equation_kind::singular:
      return "singular";
  }
  return "?";
}

constexpr equation_kind every_kind[] = {equation_kind::dense, equation_kind::diagonally_dominant,
                                        equation_kind::triangular, equation_kind::singular};

// The scales of A and B and of C (powers of two, so the scaled grids are exact too).
struct scaling {
  double coefficients;
  double right_hand_side;
};
constexpr scaling every_scaling[] = {{1.0, 1.0}, {0x1p-40, 0x1p60}, {0x1p100, 0x1p-30}};

constexpr std::size_t every_order[] = {1, 2, 3, 4, 7, 10, 16, 25, 50, 64, 100};

// A, B, C of order n of the given kind, scaled.
std::vector<matrix> grid_equation(std::size_t n, equation_kind kind, scaling scale) {
  dyadic_sequence values(static_cast<std::uint32_t>(n * 131 + static_cast<std::size_t>(kind)));
  std::vector<matrix> abc(3, matrix(n * n));
  for (std::size_t k = 0; k < 3; ++k) {
    for (std::size_t j = 0; j < n; ++j) {
      for (std::size_t i = 0; i < n; ++i) {
        double value = values.next();
        if (k < 2 && kind == equation_kind::diagonally_dominant && i == j) {
          value += 2.0 * static_cast<double>(n);
        }
        if (k < 2 && kind == equation_kind::triangular && i > j) {
          value = 0.0;
        }
        abc[k][j * n + i] = value * (k < 2 ? scale.coefficients : scale.right_hand_side);
      }
    }
  }
  if (kind == equation_kind::singular) {  // B = -A': every eigenvalue of A is one of -B
    for (std::size_t j = 0; j < n; ++j) {
      for (std::size_t i = 0; i < n; ++i) {
        abc[1][j * n + i] = -abc[0][i * n + j];
      }
    }
  }
  return abc;
}

matrix module_solution(const std::vector<matrix>& abc, std::size_t n) {
  const call_result outcome =
      module().call(1, std::vector<host_array>{host_array::double_matrix(n, n, abc[0]),
                                               host_array::double_matrix(n, n, abc[1]),
                                               host_array::double_matrix(n, n, abc[2])});
  return outcome.results.front().real;
}

struct equation_family {
  std::size_t order;
  equation_kind kind;
};

std::ostream& operator<<(std::ostream& out, const equation_family& family) {
  return out << "order " << family.order << ", " << name_of(family.kind);
}

class ModuleAgainstBareLapack : public testing::TestWithParam<equation_family> {};

TEST_P(ModuleAgainstBareLapack, GivesTheBareCallSequencesResultsBitForBit) {
  const equation_family family = GetParam();
  for (const scaling scale : every_scaling) {
    SCOPED_TRACE(testing::Message()
                 << "A, B scaled by " << scale.coefficients << ", C by " << scale.right_hand_side);
    const std::vector<matrix> abc = grid_equation(family.order, family.kind, scale);
    const int n = static_cast<int>(family.order);

    const matrix from_module = module_solution(abc, family.order);
    const matrix bare = bare_schur_method(abc[0], abc[1], abc[2], n);

    ASSERT_EQ(from_module.size(), bare.size());
    std::size_t differences = 0;
    for (std::size_t k = 0; k < bare.size(); ++k) {
      if (std::bit_cast<std::uint64_t>(from_module[k]) != std::bit_cast<std::uint64_t>(bare[k])) {
        if (differences++ == 0) {
          ADD_FAILURE() << "first difference at X(" << k % family.order + 1 << ", "
                        << k / family.order + 1 << "): module " << std::hexfloat << from_module[k]
                        << ", bare sequence " << bare[k];
        }
      }
    }
    EXPECT_EQ(differences, 0u) << "elements that differ, of " << bare.size();
  }
}

std::vector<equation_family> every_family() {
  std::vector<equation_family> families;
  for (const std::size_t order : every_order) {
    for (const equation_kind kind : every_kind) {
      families.push_back({order, kind});
    }
  }
  return families;
}

INSTANTIATE_TEST_SUITE_P(Grid, ModuleAgainstBareLapack, testing::ValuesIn(every_family()),
                         [](const testing::TestParamInfo<equation_family>& info) {
                           return "order_" + std::to_string(info.param.order) + "_" +
                                  name_of(info.param.kind);
                         });

// 64-bit FNV-1a over the values' bit patterns, each taken as eight bytes from
// the least significant: the same on machines of either byte order.
std::uint64_t fingerprint(const matrix& values, std::uint64_t hash) {
  for (const double value : values) {
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
    for (int byte = 0; byte < 8; ++byte) {
      hash = (hash ^ ((bits >> (8 * byte)) & 0xff)) * 1099511628211u;
    }
  }
  return hash;
}

// The fingerprint of the module's results on every equation of order `n`.
std::uint64_t fingerprint_of_order(std::size_t n) {
  std::uint64_t hash = 14695981039346656037u;
  for (const equation_kind kind : every_kind) {
    for (const scaling scale : every_scaling) {
      hash = fingerprint(module_solution(grid_equation(n, kind, scale), n), hash);
    }
  }
  return hash;
}

// The processor the test was built for.
constexpr const char* processor =
#if defined(__x86_64__)
    "x86_64";
#elif defined(__i386__)
    "i386";
#elif defined(__aarch64__)
    "aarch64";
#elif defined(__s390x__)
    "s390x";
#else
    "other";
#endif

// The file that defines `routine`, with symbolic links resolved.
std::string defining_file(const void* routine) {
  Dl_info info{};
  if (dladdr(routine, &info) == 0 || info.dli_fname == nullptr) {
    return "?";
  }
  std::error_code error;
  const std::filesystem::path file = std::filesystem::canonical(info.dli_fname, error);
  return error ? info.dli_fname : file.string();
}

// What sets the bits of the results: the processor, and the LAPACK and BLAS
// the module calls (OpenBLAS names its version and kernels; other builds are
// told apart by their LAPACK version and files).
std::string lapack_build() {
  using config_text = const char*();
  using version_numbers = void(int*, int*, int*);
  std::string build = processor;
  void* const handle = module_and_its_libraries();
  if (const auto openblas = reinterpret_cast<config_text*>(dlsym(handle, "openblas_get_config"))) {
    return build + ", " + openblas();
  }
  if (const auto version = reinterpret_cast<version_numbers*>(dlsym(handle, "ilaver_"))) {
    int major = 0, minor = 0, patch = 0;
    version(&major, &minor, &patch);
    build += ", LAPACK " + std::to_string(major) + "." + std::to_string(minor) + "." +
             std::to_string(patch);
  }
  return build + ", " + defining_file(reinterpret_cast<const void*>(lapack().dhseqr)) + ", " +
         defining_file(reinterpret_cast<const void*>(lapack().dgemm));
}

struct recorded_build {
  const char* build;  // as lapack_build() names it
  std::uint64_t fingerprints[std::size(every_order)];
};

// Recorded with the OpenBLAS settings above. x87 and SSE arithmetic give the
// same fingerprints in the 32-bit builds: the 32-bit LAPACK sets the bits.
constexpr recorded_build recorded_builds[] = {
    {"x86_64, OpenBLAS 0.3.21 NO_LAPACKE DYNAMIC_ARCH NO_AFFINITY Prescott MAX_THREADS=64",
     {0xbcae5e238e340314, 0xe0274d9830e40759, 0xe5a00280afa07539, 0x2655adba2f0cb4a3,
      0x0d819b29ad61190a, 0x7686e4293b4aacfe, 0xa62b4b62bd8f3900, 0xe882802ec3dbe8c0,
      0x451121829c4c7c7e, 0xc2ebac099ef1e59a, 0xdf94ce33f2dec6a1}},
    {"i386, OpenBLAS 0.3.21 NO_LAPACKE DYNAMIC_ARCH NO_AFFINITY Prescott MAX_THREADS=64",
     {0xbcae5e238e340314, 0xa63fa51268a2c878, 0x587227eeaf6d8c3b, 0x4504a7a9a577c020,
      0x4aa071e306fd4159, 0xbaff8eececa2e5d8, 0x639fb086faf939c0, 0x7fa350e564201e04,
      0xe612c9aa65a6e2a0, 0x612166c67380d35a, 0x26fa6fcfe523a2f5}},
    {"x86_64, LAPACK 3.11.0, /usr/lib/x86_64-linux-gnu/lapack/liblapack.so.3.11.0, "
     "/usr/lib/x86_64-linux-gnu/blas/libblas.so.3.11.0",
     {0xbcae5e238e340314, 0xe0274d9830e40759, 0xf823a96656cb54a3, 0x8e0ba9ebcd18f0d9,
      0x36f1b69115b2d3bd, 0x050db54bf0aa87e4, 0x2169c387ce1571a3, 0xc7b70f2d9e5da749,
      0xf809a94db7f6c008, 0x89d526f38518de8f, 0x5d20dbb6499a95a9}},
    // Debian's arm64 LAPACK and BLAS contract products and sums into fused
    // multiply-adds: bits of their own from order 2 on.
    {"aarch64, LAPACK 3.11.0, /usr/lib/aarch64-linux-gnu/lapack/liblapack.so.3.11.0, "
     "/usr/lib/aarch64-linux-gnu/blas/libblas.so.3.11.0",
     {0xbcae5e238e340314, 0x5b6c0c1231909c89, 0x74c42290961932aa, 0x62d6c7ea17339734,
      0xabaa6425d9b9da16, 0xc48cbe78a6a760d4, 0xd8c2ebeb65214bc0, 0x5ed472634d66c837,
      0xfd31c72108e581c8, 0x0cae2c91d6752fdd, 0xb416b746ffb4f36a}},
};

class RecordedFingerprints : public testing::TestWithParam<std::size_t> {};

TEST_P(RecordedFingerprints, HoldForTheLapackBuildTheyWereRecordedWith) {
  const std::size_t position = GetParam();
  const std::string build = lapack_build();
  const recorded_build* recorded = nullptr;
  for (const recorded_build& candidate : recorded_builds) {
    if (build == candidate.build) {
      recorded = &candidate;
    }
  }
  const std::uint64_t actual = fingerprint_of_order(every_order[position]);

  if (recorded == nullptr) {
    GTEST_SKIP() << "no fingerprints recorded for " << build << " (this one's is 0x" << std::hex
                 << actual << "; the comparison with the bare call sequence still holds)";
  }

  EXPECT_EQ(actual, recorded->fingerprints[position])
      << build << ": fingerprint now 0x" << std::hex << actual;
}

INSTANTIATE_TEST_SUITE_P(Grid, RecordedFingerprints,
                         testing::Range<std::size_t>(0, std::size(every_order)),
                         [](const testing::TestParamInfo<std::size_t>& info) {
                           return "order_" + std::to_string(every_order[info.param]);
                         });

}  // namespace
}  // namespace kestrun::host
