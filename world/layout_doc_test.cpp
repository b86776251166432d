// docs/world.md documents the record layouts: its tables must say what the
// layout files hold.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <sstream>
#include <string>

#include "world/layouts.h"

namespace {

std::string read_doc() {
  std::ifstream in(std::string(GV_SOURCE_DIR) + "/docs/world.md");
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The part of the document under a heading, to the next heading of its level.
std::string section(const std::string& doc, const std::string& heading) {
  size_t from = doc.find("\n" + heading + "\n");
  if (from == std::string::npos) return {};
  size_t to = doc.find("\n### ", from + 1);
  return doc.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

TEST(LayoutDocTest, EveryTableIsDocumentedRowByRow) {
  std::string doc = read_doc();
  ASSERT_FALSE(doc.empty()) << GV_SOURCE_DIR << "/docs/world.md";
  const char* headings[] = {nullptr,
                            "### Table 1: races",
                            "### Table 2: classes",
                            "### Table 3: rooms",
                            "### Table 4: shops",
                            "### Table 5: items",
                            "### Table 6: spells",
                            "### Table 7: monsters",
                            "### Table 8: messages",
                            "### Table 9: texts",
                            "### Table 10: actions",
                            "### The player record (ZKT07-1A.INF)"};
  for (int t = 1; t <= 11; ++t) {
    std::string part = section(doc, headings[t]);
    ASSERT_FALSE(part.empty()) << headings[t];
    std::span<const world::FieldRow> rows = world::layout_table(t);
    for (size_t i = 0; i < rows.size(); ++i) {
      if (t == 9 && i >= 4 && i + 1 < rows.size()) continue;  // the pieces between are given by their rule
      std::string line = "| " + std::to_string(i + 1) + " | " + rows[i].name + " | " +
                         std::to_string(rows[i].position) + " | " + std::to_string(rows[i].width) + " |";
      EXPECT_NE(part.find(line), std::string::npos) << headings[t] << ": " << line;
    }
    // And no row the table does not have.
    size_t documented = 0;
    for (size_t at = part.find("\n| "); at != std::string::npos; at = part.find("\n| ", at + 1))
      if (std::isdigit(static_cast<unsigned char>(part[at + 3]))) ++documented;
    if (t != 9) {
      EXPECT_EQ(documented, rows.size()) << headings[t];
    }
  }
}

}  // namespace
