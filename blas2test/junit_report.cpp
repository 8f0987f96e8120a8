// Writing the JUnit XML report.
#include "blas2test/junit_report.h"

#include <cstdio>

namespace kestrun::blas2test {

namespace {

// `text` as XML character data or attribute value. Anything but printable
// ASCII, line ends and tabs becomes '?', so a names file with odd bytes
// cannot make the report unreadable.
std::string escaped(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      // Line ends are kept because records hold several lines; a carriage return has no case here
      // and becomes '?'.
      case '\n':
      case '\t':
        out += c;
        break;
      default:
        out += c >= ' ' && c <= '~' ? c : '?';
    }
  }
  return out;
}

std::string decimal(double value, int decimals) {
  char text[32];
  // snprintf cuts a result longer than 31 characters instead of writing past the buffer. The value
  // is rounded: 0.0004 with 3 decimals gives "0.000".
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

}  // namespace

std::string junit_xml(std::span<const line_report> lines, double seconds) {
  int failures = 0;
  int errors = 0;
  int skipped = 0;
  for (const line_report& line : lines) {
    // The error is looked at first, so a line that has both an error and the failed flag counts
    // once, as an error.
    if (!line.error.empty()) {
      ++errors;
    } else if (line.tested && line.failed) {
      ++failures;
    }
    skipped += line.tested ? 0 : 1;
  }
  // Both opening tags carry these totals, so they must be known before any testcase is written.
  // Sixteen lines with one failed and two not tested give tests="16" failures="1" errors="0"
  // skipped="2".
  const std::string counts = "tests=\"" + std::to_string(lines.size()) + "\" failures=\"" +
                             std::to_string(failures) + "\" errors=\"" + std::to_string(errors) +
                             "\" skipped=\"" + std::to_string(skipped) + "\" time=\"" +
                             decimal(seconds, 3) + "\"";
  // This line and the next must begin exactly as junit_report_start() does, since program_main
  // recognises an earlier report by that text.
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  xml += "<testsuites name=\"blas2test\" " + counts + ">\n";
  xml += "  <testsuite name=\"blas2test\" " + counts + ">\n";
  for (const line_report& line : lines) {
    xml += "    <testcase classname=\"blas2test\" name=\"" + escaped(line.kernel) + "\" time=\"" +
           decimal(line.seconds, 3) + "\">\n";
    xml += "      <properties>\n";
    xml += "        <property name=\"subprogram name\" value=\"" + escaped(line.name) + "\"/>\n";
    // An untested line has no grade to show; the field's default of 0 would read as a result.
    if (line.tested) {
      xml += "        <property name=\"loss grade\" value=\"" + decimal(line.grade, 2) + "\"/>\n";
    }
    xml +=
        "        <property name=\"precision bits\" value=\"" + std::to_string(line.bits) + "\"/>\n";
    xml += "      </properties>\n";
    if (!line.tested) {
      xml += line.reached
                 ? "      <skipped message=\"NOT TESTED.\"/>\n"
                 : "      <skipped message=\"NOT RUN: THE RUN ENDED BEFORE THIS LINE.\"/>\n";
    } else if (!line.error.empty()) {
      xml += "      <error message=\"" + escaped(line.error) + "\" type=\"run ended\">" +
             escaped(line.records) + "</error>\n";
    } else if (line.failed) {
      // With 24 precision bits, a failed line graded 24.0 gets the type "loss grade", and one
      // graded 3.5 gets "FAILED".
      xml += "      <failure message=\"" + escaped(line.kernel) + " failed\" type=\"" +
             (line.grade >= static_cast<float>(line.bits) ? "loss grade" : "FAILED") + "\">" +
             escaped(line.records) + "</failure>\n";
    } else {
      xml += "      <system-out>" + escaped(line.records) + "</system-out>\n";
    }
    xml += "    </testcase>\n";
  }
  xml += "  </testsuite>\n</testsuites>\n";
  return xml;
}

// The text stops before the counts, which differ from report to report.
std::string_view junit_report_start() {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites name=\"blas2test\" ";
}

// It shares the opening of junit_xml's reports, so a later run can also recognise and replace a
// report left in this state.
std::string junit_in_progress_xml() {
  const std::string counts = "tests=\"1\" failures=\"0\" errors=\"1\" skipped=\"0\" time=\"0.000\"";
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<testsuites name=\"blas2test\" " +
         counts +
         ">\n"
         "  <testsuite name=\"blas2test\" " +
         counts +
         ">\n"
         "    <testcase classname=\"blas2test\" name=\"run\" time=\"0.000\">\n"
         "      <error message=\"THE RUN HAS NOT ENDED.\" type=\"run in progress\"/>\n"
         "    </testcase>\n"
         "  </testsuite>\n</testsuites>\n";
}

}  // namespace kestrun::blas2test
