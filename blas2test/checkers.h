// The five checkers and the argument list they share. Each runs one kernel of
// the set over its grid of cases and writes records and one verdict line to
// the summary unit.
#ifndef KESTRUN_BLAS2TEST_CHECKERS_H
#define KESTRUN_BLAS2TEST_CHECKERS_H

#include <array>
#include <string_view>

#include "blas2test/file_units.h"
#include "blas2test/kernel_set.h"

namespace kestrun::blas2test {

// What a checker reaches besides its argument list: the files and the kernels.
struct checker_context {
  file_units& files;
  const kernel_set& kernels;
  // --thorough: after its fixed grid, each checker runs a further grid whose
  // outcome follows the verdict line on a line of its own.
  bool thorough = false;
};

// number: k selects kernel k of the names file's order, a negative number asks
// for the not-tested line. name: 6 characters. bits: precision bits.
// snapshot_name: 128 characters, trailing blanks ignored. units: the snapshot
// unit, then the summary unit. grade and failed are returned.
using checker = void (*)(checker_context& context, int number, std::string_view name, int bits,
                         std::string_view snapshot_name, std::array<int, 2> units, float& grade,
                         bool& failed);

void schck1(checker_context& context, int number, std::string_view name, int bits,
            std::string_view snapshot_name, std::array<int, 2> units, float& grade, bool& failed);
void schck2(checker_context& context, int number, std::string_view name, int bits,
            std::string_view snapshot_name, std::array<int, 2> units, float& grade, bool& failed);
void schck3(checker_context& context, int number, std::string_view name, int bits,
            std::string_view snapshot_name, std::array<int, 2> units, float& grade, bool& failed);
void schck4(checker_context& context, int number, std::string_view name, int bits,
            std::string_view snapshot_name, std::array<int, 2> units, float& grade, bool& failed);
void schck5(checker_context& context, int number, std::string_view name, int bits,
            std::string_view snapshot_name, std::array<int, 2> units, float& grade, bool& failed);

}  // namespace kestrun::blas2test

#endif  // KESTRUN_BLAS2TEST_CHECKERS_H
