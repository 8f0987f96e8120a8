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
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

}  // namespace

std::string junit_xml(std::span<const line_report> lines, double seconds) {
  int failures = 0;
  int skipped = 0;
  for (const line_report& line : lines) {
    failures += line.tested && line.failed ? 1 : 0;
    skipped += line.tested ? 0 : 1;
  }
  const std::string counts = "tests=\"" + std::to_string(lines.size()) + "\" failures=\"" +
                             std::to_string(failures) + "\" errors=\"0\" skipped=\"" +
                             std::to_string(skipped) + "\" time=\"" + decimal(seconds, 3) + "\"";
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  xml += "<testsuites name=\"blas2test\" " + counts + ">\n";
  xml += "  <testsuite name=\"blas2test\" " + counts + ">\n";
  for (const line_report& line : lines) {
    xml += "    <testcase classname=\"blas2test\" name=\"" + escaped(line.kernel) + "\" time=\"" +
           decimal(line.seconds, 3) + "\">\n";
    xml += "      <properties>\n";
    xml += "        <property name=\"subprogram name\" value=\"" + escaped(line.name) + "\"/>\n";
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
    } else if (line.failed) {
      xml += "      <failure message=\"" + escaped(line.kernel) + " failed\" type=\"" +
             (line.grade >= static_cast<float>(line.bits) ? "loss grade" : "FAILED") + "\">" +
             escaped(line.records) + "</failure>\n";
    }
    xml += "    </testcase>\n";
  }
  xml += "  </testsuite>\n</testsuites>\n";
  return xml;
}

}  // namespace kestrun::blas2test
