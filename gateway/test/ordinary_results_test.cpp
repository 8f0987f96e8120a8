// Fingerprints of the module's results on a grid of ordinary equations: any change of a bit fails.
//
// The grid's inputs are exact binary fractions made from integers, so they
// are the same in every build. The fingerprints were recorded once for the
// 64-bit and once for the 32-bit builds (whose LAPACK and BLAS differ), with
// OpenBLAS running its Prescott kernels, which every x86 CPU runs, on one
// thread: OpenBLAS would otherwise pick its kernels by the CPU it finds.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/api/loaded_module.h"

namespace kestrun::host {
namespace {

// OpenBLAS reads its settings when it is loaded, which is when the module is.
const char* module_path_with_fixed_blas_kernels() {
  setenv("OPENBLAS_CORETYPE", "Prescott", 1);
  setenv("OPENBLAS_NUM_THREADS", "1", 1);
  return KESTRUN_MODULE_PATH;
}

const loaded_module& module() {
  static const loaded_module loaded(module_path_with_fixed_blas_kernels());
  return loaded;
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

// A, B, C of order n of the given kind; A and B multiplied by `coefficient_scale`, C by
// `right_hand_side_scale` (both powers of two, so the scaled grids are exact too).
std::vector<host_array> grid_equation(std::size_t n, equation_kind kind, double coefficient_scale,
                                      double right_hand_side_scale) {
  dyadic_sequence values(static_cast<std::uint32_t>(n * 131 + static_cast<std::size_t>(kind)));
  std::vector<std::vector<double>> abc(3, std::vector<double>(n * n));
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
        abc[k][j * n + i] = value * (k < 2 ? coefficient_scale : right_hand_side_scale);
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
  return {host_array::double_matrix(n, n, abc[0]), host_array::double_matrix(n, n, abc[1]),
          host_array::double_matrix(n, n, abc[2])};
}

// 64-bit FNV-1a over the bytes of the doubles, in the order given.
std::uint64_t fingerprint(const std::vector<double>& values, std::uint64_t hash) {
  for (const double value : values) {
    unsigned char bytes[sizeof value];
    std::memcpy(bytes, &value, sizeof value);
    for (const unsigned char byte : bytes) {
      hash = (hash ^ byte) * 1099511628211u;
    }
  }
  return hash;
}

// The fingerprint of the results of every equation of the grid that has order `n`.
std::uint64_t fingerprint_of_order(std::size_t n) {
  std::uint64_t hash = 14695981039346656037u;
  for (const equation_kind kind : {equation_kind::dense, equation_kind::diagonally_dominant,
                                   equation_kind::triangular, equation_kind::singular}) {
    for (const auto& [coefficient_scale, right_hand_side_scale] :
         {std::pair{1.0, 1.0}, std::pair{0x1p-40, 0x1p60}, std::pair{0x1p100, 0x1p-30}}) {
      const call_result outcome =
          module().call(1, grid_equation(n, kind, coefficient_scale, right_hand_side_scale));
      hash = fingerprint(outcome.results.front().real, hash);
    }
  }
  return hash;
}

struct recorded_fingerprint {
  std::size_t order;
  std::uint64_t x86_64;
  std::uint64_t x86_32;  // x87 and SSE arithmetic alike: the 32-bit LAPACK sets the bits
};

std::ostream& operator<<(std::ostream& out, const recorded_fingerprint& r) {
  return out << "order " << r.order;
}

class OrdinaryResults : public testing::TestWithParam<recorded_fingerprint> {};

TEST_P(OrdinaryResults, KeepEveryBitOfTheRecordedResults) {
  const recorded_fingerprint& recorded = GetParam();
  const std::uint64_t expected = sizeof(void*) == 8 ? recorded.x86_64 : recorded.x86_32;

  const std::uint64_t actual = fingerprint_of_order(recorded.order);

  EXPECT_EQ(actual, expected) << "fingerprint now 0x" << std::hex << actual;
}

INSTANTIATE_TEST_SUITE_P(
    Grid, OrdinaryResults,
    testing::Values(recorded_fingerprint{1, 0xbcae5e238e340314, 0xbcae5e238e340314},
                    recorded_fingerprint{2, 0xe0274d9830e40759, 0xa63fa51268a2c878},
                    recorded_fingerprint{3, 0xe5a00280afa07539, 0x587227eeaf6d8c3b},
                    recorded_fingerprint{4, 0x2655adba2f0cb4a3, 0x4504a7a9a577c020},
                    recorded_fingerprint{7, 0x0d819b29ad61190a, 0x4aa071e306fd4159},
                    recorded_fingerprint{10, 0x7686e4293b4aacfe, 0xbaff8eececa2e5d8},
                    recorded_fingerprint{16, 0xa62b4b62bd8f3900, 0x639fb086faf939c0},
                    recorded_fingerprint{25, 0xe882802ec3dbe8c0, 0x7fa350e564201e04},
                    recorded_fingerprint{50, 0x451121829c4c7c7e, 0xe612c9aa65a6e2a0},
                    recorded_fingerprint{64, 0xc2ebac099ef1e59a, 0x612166c67380d35a},
                    recorded_fingerprint{100, 0xdf94ce33f2dec6a1, 0x26fa6fcfe523a2f5}));

}  // namespace
}  // namespace kestrun::host
