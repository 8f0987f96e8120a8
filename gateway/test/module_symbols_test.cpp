// The module's dynamic symbol table, read with readelf: exactly mexfunction_ and mexVersion under
// FMEX.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> modules_to_check() {
  std::vector<std::string> paths;
  std::istringstream list(KESTRUN_MODULES_TO_CHECK);
  std::string path;
  while (std::getline(list, path, ':')) {
    paths.push_back(path);
  }
  return paths;
}

std::string command_output(const std::string& command) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    return output;
  }
  char buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
    output.append(buffer, got);
  }
  pclose(pipe);
  return output;
}

struct dynamic_symbol {
  std::string binding;  // GLOBAL, WEAK, LOCAL
  std::string section;  // UND for imports, ABS for a version node
  std::string name;     // with @@VERSION or @VERSION when versioned
};

// The rows of `readelf --dyn-syms -W`: Num: Value Size Type Bind Vis Ndx Name.
std::vector<dynamic_symbol> dynamic_symbols(const std::string& path) {
  std::vector<dynamic_symbol> symbols;
  std::istringstream lines(
      command_output(std::string(KESTRUN_READELF) + " --dyn-syms -W '" + path + "'"));
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string number, value, size, type, visibility;
    dynamic_symbol symbol;
    if (!(fields >> number >> value >> size >> type >> symbol.binding >> visibility >>
          symbol.section) ||
        number == "Num:" || number.back() != ':') {
      continue;
    }
    fields >> symbol.name;
    symbols.push_back(symbol);
  }
  return symbols;
}

TEST(ModuleSymbols, ExportsExactlyTheGatewayAndVersionUnderFmex) {
  for (const std::string& path : modules_to_check()) {
    SCOPED_TRACE(path);
    std::set<std::string> exported;
    bool has_fmex_node = false;

    for (const dynamic_symbol& symbol : dynamic_symbols(path)) {
      if (symbol.section == "UND" || symbol.binding == "LOCAL") {
        continue;
      }
      if (symbol.section == "ABS" && symbol.name == "FMEX") {
        has_fmex_node = true;
        continue;
      }
      exported.insert(symbol.name);
    }

    EXPECT_TRUE(has_fmex_node);
    EXPECT_EQ(exported, (std::set<std::string>{"mexVersion@@FMEX", "mexfunction_@@FMEX"}));
  }
}

}  // namespace
