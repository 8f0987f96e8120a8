// Recording what loaded kernel libraries report through xerbla_.
#include "blas2test/xerbla_report.h"

#include <algorithm>
#include <cstdio>

namespace kestrun::blas2test {

namespace {

constexpr std::size_t longest_routine_name = 32;

// Built on first use, so a report that arrives during static initialisation still finds a
// constructed list.
std::vector<xerbla_report>& reports() {
  static std::vector<xerbla_report> recorded;
  return recorded;
}

// The reported name as text: at most 32 characters, trailing blanks removed,
// anything unprintable shown as '?', so a garbled report cannot garble the output.
std::string routine_name(const char* routine, kestrun_fortran_length length) {
  std::string name;
  if (routine != nullptr) {
    name.assign(routine, std::min<std::size_t>(length, longest_routine_name));
  }
  for (char& c : name) {
    // Where char is signed, bytes above 127 are negative and fail the first test; where it is
    // unsigned, they fail the second.
    if (c < ' ' || c > '~') {
      c = '?';
    }
  }
  // For an empty or all-blank name the search gives npos, and npos + 1 wraps to 0, so the whole
  // name is erased.
  name.erase(name.find_last_not_of(' ') + 1);
  return name;
}

}  // namespace

// This refers to the live list: a later report can move its entries, so references to single
// entries may not outlast it.
const std::vector<xerbla_report>& xerbla_reports() { return reports(); }

void clear_xerbla_reports() { reports().clear(); }

void add_xerbla_reports(const std::vector<xerbla_report>& more) {
  std::vector<xerbla_report>& recorded = reports();
  for (const xerbla_report& report : more) {
    const auto found = std::find_if(recorded.begin(), recorded.end(), [&](const xerbla_report& r) {
      return r.routine == report.routine;
    });
    if (found == recorded.end()) {
      recorded.push_back(report);
    } else {
      // The existing first_position stays, so reports merged earlier take precedence.
      found->calls += report.calls;
    }
  }
}

std::string xerbla_report_line(const xerbla_report& report) {
  // A 32-character name, 51 fixed characters and at most 11 for each int make 105, which fits;
  // snprintf cuts anything longer.
  char line[128];
  std::snprintf(line, sizeof line, " XERBLA WAS CALLED %6d TIMES BY %s, FIRST FOR ARGUMENT %2d.",
                report.calls, report.routine.c_str(), report.first_position);
  return line;
}

}  // namespace kestrun::blas2test

extern "C" void xerbla_(const char* routine, const int* position,
                        kestrun_fortran_length routine_length) {
  using namespace kestrun::blas2test;
  // Names are normalised before the lookup, so "SGEMV" and "SGEMV " share one entry.
  const std::string name = routine_name(routine, routine_length);
  std::vector<xerbla_report>& recorded = reports();
  const auto found = std::find_if(recorded.begin(), recorded.end(),
                                  [&](const xerbla_report& r) { return r.routine == name; });
  if (found == recorded.end()) {
    recorded.push_back({name, 1, position != nullptr ? *position : 0});
  } else {
    ++found->calls;
  }
}
