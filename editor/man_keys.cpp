// man_keys IN OUT: copies the manual's source IN to OUT with the line
// "%KEY SUMMARY%" replaced by the Help screen's table of keys as a literal
// block, so that gvedit(1) and the Help screen say the same. man_keys --print:
// the table's lines alone (for the test that the built page holds them). A
// build tool, not installed.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "editor/help.h"

int main(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]) == "--print") {
    for (const std::string& l : editor::key_summary_lines()) std::cout << l << '\n';
    return 0;
  }
  if (argc != 3) {
    std::cerr << "usage: man_keys IN OUT\n";
    return 64;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::cerr << "man_keys: " << argv[1] << ": cannot read\n";
    return 66;
  }
  std::ostringstream out;
  std::string line;
  int replaced = 0;
  while (std::getline(in, line)) {
    if (line != "%KEY SUMMARY%") {
      out << line << '\n';
      continue;
    }
    ++replaced;
    out << "```\n";
    for (const std::string& l : editor::key_summary_lines()) out << l << '\n';
    out << "```\n";
  }
  if (replaced != 1) {
    std::cerr << "man_keys: " << argv[1] << ": " << replaced << " lines %KEY SUMMARY%, not one\n";
    return 65;
  }
  std::ofstream f(argv[2], std::ios::binary | std::ios::trunc);
  f << out.str();
  f.close();
  if (!f) {
    std::cerr << "man_keys: " << argv[2] << ": cannot write\n";
    return 73;
  }
  return 0;
}
