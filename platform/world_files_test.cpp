/*
 * Checks how a folder and a file name are joined, and that entering a folder either changes the
 * current directory or raises a RunError with the expected code and message.
 */
#include "platform/world_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/program.h"
#include "testing/harness.h"

namespace {

TEST(WorldFileTest, NamesAFileInTheFolder) {
  struct Case {
    const char* folder;
    const char* path;
  };
  for (const Case& c :
       {Case{"", "QFHUPDAT.DAT"}, Case{".", "QFHUPDAT.DAT"}, Case{"w", "w/QFHUPDAT.DAT"}, Case{"w/", "w/QFHUPDAT.DAT"},
        Case{"/tmp/it's", "/tmp/it's/QFHUPDAT.DAT"}, Case{"/", "/QFHUPDAT.DAT"}})
    EXPECT_EQ(platform::world_file(c.folder, platform::kUpdateFile), c.path) << c.folder;
}

class EnterWorldTest : public gvtest::FileTest {};

TEST_F(EnterWorldTest, EntersTheFolderOrSaysWhyNot) {
  std::filesystem::create_directory("w");
  gvtest::write_file("FILE", "x");
  // The current directory belongs to the whole process, so each case returns here first; otherwise
  // "w/missing" would be looked up inside "w".
  const std::string start = std::filesystem::current_path();
  struct Case {
    const char* folder;
    int code;  // 0: entered
  };
  for (const Case& c :
       {Case{"", 0}, Case{".", 0}, Case{"w", 0}, Case{"missing", 2}, Case{"FILE", 3}, Case{"w/missing", 2}}) {
    SCOPED_TRACE(c.folder);
    std::filesystem::current_path(start);
    try {
      platform::enter_world(c.folder);
      // Reached only when nothing was thrown, so a case that expects an error fails here.
      EXPECT_EQ(c.code, 0);
      EXPECT_EQ(std::filesystem::current_path().string(), std::string(c.folder) == "w" ? start + "/w" : start);
    } catch (const platform::RunError& e) {
      EXPECT_EQ(e.code, c.code);
      EXPECT_EQ(e.what, std::string(c.folder) + ": cannot enter the folder");
      // A refused folder must leave the current directory as it was.
      EXPECT_EQ(std::filesystem::current_path().string(), start);
    }
  }
  std::filesystem::current_path(start);
}

}  // namespace
