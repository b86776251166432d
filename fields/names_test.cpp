#include "fields/names.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "sorter/list_numbers.h"
#include "testing/harness.h"
#include "testing/update_fixtures.h"
#include "updfile/block_store.h"

namespace {

// The words gvdump --kind offers are the kinds it takes, in list order.
TEST(KindWords, EachOfferedWordIsTheKindOfItsList) {
  std::istringstream words(fields::kKindWords);
  std::string word;
  int list = 0;
  while (words >> word) {
    ++list;
    EXPECT_EQ(fields::kind_of_word(word), list) << word;
  }
  EXPECT_EQ(list, sorter::list::Players);
}

class IndexNamesTest : public gvtest::FileTest {};

// F6 after every save and gvdump ask for the names of a whole file: each
// block is read from the disk once, however long the file, and the first
// record of each kind and number names it.
TEST_F(IndexNamesTest, ReadsEachBlockOnce) {
  gvtest::UpdateFileBuilder u;
  u.add_blanks(2);
  const int32_t first = u.add_run(updfile::type::Items, 300) - 299;
  u.set_name(first, 15, "Long sword");
  const int32_t twin = u.add_record(updfile::type::Items, 1);
  u.set_name(twin, 15, "A second item 1");
  u.add_blanks(50);
  u.write(updfile::kUpdateFile);
  updfile::init_store(updfile::StoreAccess::ReadOnly);
  const fields::NameIndex index = fields::index_names(updfile::kUpdateFile);
  EXPECT_EQ(updfile::store_counters().block_reads, u.count());
  EXPECT_LT(updfile::store_counters().read_calls, u.count() / 32);  // 64 blocks a read
  const auto& items = index.records[updfile::type::Items];
  EXPECT_EQ(items.size(), 300u);
  ASSERT_TRUE(items.count(1));
  EXPECT_EQ(items.at(1).block, first);
  EXPECT_EQ(items.at(1).name, "Long sword");
  updfile::close_store();
}

}  // namespace
