#include "platform/world_files.h"

#include <gtest/gtest.h>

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

}  // namespace
