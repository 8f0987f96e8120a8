// The README's table of paths (level2/README.md, "The plan") against the
// plan's choices: every cell names the path the plan chooses for that
// kernel, form and band width at order 4096 with unit increments, in the
// builds the table describes (x86-64 with eight lanes).
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "level2/internal/path_plan.hpp"

namespace kestrun::level2::test {
namespace {

using namespace internal;

// The cells of a table row "| a | b | ... |", trimmed.
std::vector<std::string> cells(const std::string& line) {
  std::vector<std::string> out;
  std::stringstream in(line.substr(1));
  std::string cell;
  while (std::getline(in, cell, '|')) {
    const auto first = cell.find_first_not_of(' ');
    const auto last = cell.find_last_not_of(' ');
    out.push_back(first == std::string::npos ? "" : cell.substr(first, last - first + 1));
  }
  return out;
}

// The plan for the row's kernel and form ("`sgbmv` \"N\"", "`stbsv` \"U\",\"T\"", ...)
// at band width w (off-diagonals; sgbmv: kl = w/2, ku = w - kl).
std::string planned(const std::string& row, int w) {
  constexpr index n = 4096;
  const auto has = [&](const char* text) { return row.find(text) != std::string::npos; };
  const bool transposed = has("\"T\"");
  const bool upper = has("\"U\"");
  path_plan plan;
  if (has("sgbmv")) {
    plan = general_plan({storage_form::band, transposed, n, n, w / 2, w - w / 2, 1, 1});
  } else if (has("ssbmv")) {
    plan = symmetric_plan({storage_form::band, upper, n, w, 1, 1});
  } else {
    const triangular_operation operation =
        has("stbsv") ? triangular_operation::solve : triangular_operation::product;
    plan = triangular_plan({storage_form::band, operation, {upper, transposed, false}, n, w, 1});
  }
  return path_name(plan.path);
}

TEST(PathTable, ReadmeNamesThePlansChoices) {
#if defined(__i386__)
  GTEST_SKIP() << "the table describes x86-64 builds (32-bit builds differ, as it says)";
#endif
  if (!eight_lanes_available()) {
    GTEST_SKIP() << "the table describes processors with eight lanes";
  }
  std::ifstream readme(KESTRUN_LEVEL2_README);
  ASSERT_TRUE(readme) << KESTRUN_LEVEL2_README;
  std::string line;
  while (std::getline(readme, line) && line.rfind("| kernel, form |", 0) != 0) {
  }
  ASSERT_FALSE(readme.eof()) << "no path table in " << KESTRUN_LEVEL2_README;
  const std::vector<std::string> header = cells(line);
  std::vector<int> widths;
  for (std::size_t c = 1; c < header.size(); ++c) {
    widths.push_back(std::stoi(header[c]));
  }
  std::getline(readme, line);  // |---|---|
  int rows = 0;
  while (std::getline(readme, line) && line.rfind("| `", 0) == 0) {
    const std::vector<std::string> row = cells(line);
    ASSERT_EQ(row.size(), widths.size() + 1) << line;
    for (std::size_t c = 0; c < widths.size(); ++c) {
      EXPECT_EQ(row[c + 1], planned(row[0], widths[c]))
          << row[0] << " with " << widths[c] << " off-diagonals";
    }
    ++rows;
  }
  EXPECT_EQ(rows, 12) << "rows of the table: sgbmv and ssbmv in two forms, stbmv and stbsv in four";
}

}  // namespace
}  // namespace kestrun::level2::test
