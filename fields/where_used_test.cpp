/*
 * Tests where-used on two worlds. The first is built by hand, with fields whose labels, widths and
 * values do or do not make them references. In the second, blocks of a sample world are changed,
 * and an index updated block by block must answer as a fresh scan does. Each test opens the block
 * store once its files are written, and TearDown closes it.
 */
#include "fields/where_used.h"

#include <gtest/gtest.h>

#include <set>

#include "fields/layout.h"
#include "sorter/list_numbers.h"
#include "testing/harness.h"
#include "testing/update_fixtures.h"
#include "testing/world_fixtures.h"
#include "updfile/block_store.h"

namespace {

namespace list = sorter::list;
using updfile::type::Items;

class ReferencesTest : public gvtest::FileTest {
 protected:
  void TearDown() override { updfile::close_store(); }
};

// Items whose fields hold numbers of other records, and what of them refers.
TEST_F(ReferencesTest, OnlyNumbersOtherThanZeroInFieldsThatNameRecordsRefer) {
  gvtest::LayoutFiles l;
  // Positions here count from 1 and the builder's from 0, so the field at 40 is set at 39.
  // Descriptor numbers follow the rows: FLAG SPELL # is 3, DROPS 5 and ITEM # 6.
  l.set_table(Items, {{"NUMBER", 12, 2},
                      {"NAME", 16, 20},
                      {"FLAG SPELL #", 40, 2},   // rules 1 and 2: the last, spells
                      {"FLAG 1", 42, 2},         // an ability label: no record
                      {"DROPS", 44, 1},          // items, in one byte
                      {"ITEM #", 46, 4},         // items, in four
                      {"CAST SPELL #", 50, 20},  // a text holds no number
                      {"USE MSG #", 70, 2}});    // 0: none
  l.set_table(updfile::kPlayerKind, {{"NUMBER", 12, 2}, {"NAME", 14, 20}, {"SPELL #", 40, 2}});
  l.install();
  gvtest::UpdateFileBuilder u;
  u.add_blanks(2);
  const int32_t item = u.add_record(Items, 7);
  u.set_name(item, 15, "Sword");
  u.set_i16(item, 39, 3);
  // The same 3 as in the spell field, so the empty answer for abilities further down is due to the
  // field's label, not its value.
  u.set_i16(item, 41, 3);
  u.set_u8(item, 43, 9);
  u.set_i32(item, 45, 9);
  u.set_bytes(item, 49, "\x03");
  u.write(updfile::kUpdateFile);
  gvtest::UpdateFileBuilder p;
  p.add_blanks(2);
  const int32_t early = p.add_record(0, 1);  // before block 5: no player
  // The same spell number as the player below holds, so only the block number can keep this one
  // out of the answer.
  p.set_i16(early, 39, 3);
  p.add_blank();
  const int32_t player = p.add_record(0, 2);
  p.set_name(player, 13, "Morwen");
  p.set_i16(player, 39, 3);
  p.write(updfile::kPlayerFile);
  updfile::init_store(updfile::StoreAccess::ReadOnly);

  const updfile::Block b = gvtest::read_file_block(updfile::kUpdateFile, item);
  const std::vector<fields::Reference> refs = fields::record_references(b, Items);
  ASSERT_EQ(refs.size(), 3u);
  EXPECT_EQ(refs[0].descriptor, 3);
  EXPECT_EQ(refs[0].list, list::Spells);
  EXPECT_EQ(refs[1].list, list::Items);
  EXPECT_EQ(refs[2].value, 9);
  EXPECT_EQ(fields::fields_referring_to(b, Items, list::Items, 9), (std::vector<int>{5, 6}));

  const fields::ReferenceIndex index = fields::index_references({updfile::kUpdateFile, updfile::kPlayerFile});
  const std::vector<fields::Referrer> to_spell = fields::referrers(index, list::Spells, 3);
  ASSERT_EQ(to_spell.size(), 2u);  // the item, then the player of block 5; not the one of block 3
  EXPECT_EQ(to_spell[0].header.name, "Sword");
  EXPECT_EQ(to_spell[0].fields, std::vector<int>{3});
  EXPECT_TRUE(to_spell[1].in_player_file);
  EXPECT_EQ(to_spell[1].block, player);
  EXPECT_EQ(to_spell[1].header.number, 2);
  EXPECT_TRUE(fields::referrers(index, list::Abilities, 3).empty());
  EXPECT_TRUE(fields::referrers(index, list::Messages, 0).empty());
  EXPECT_EQ(fields::referrers(index, list::Items, 9).size(), 1u);  // one line for its two fields
}

// What an index brought up to date block by block says is what a fresh scan
// of the files says, for every record referred to.
TEST_F(ReferencesTest, AnIndexKeptUpToDateAnswersAsAFreshScan) {
  gvtest::write_sample_world();
  fields::load_field_layouts();
  fields::load_player_layout();
  updfile::init_store();
  const fields::WorldFiles files{updfile::kUpdateFile, updfile::kPlayerFile};
  fields::ReferenceIndex kept = fields::index_references(files);
  EXPECT_TRUE(fields::index_current(kept));

  const auto targets = [](const fields::ReferenceIndex& i) {
    std::set<int64_t> out;
    for (const auto& [key, records] : i.by_target) out.insert(key);
    return out;
  };
  // Changes the block in the file only; the index learns of it through the reindex_block call that
  // follows.
  const auto write = [&](const std::string& file, int32_t n, auto change) {
    updfile::Block b{};
    updfile::read_block(file, n, b);
    change(b);
    EXPECT_EQ(updfile::write_block(file, n, b), "");
  };
  // A reference changed, one taken away, a record start gone, one made.
  const int32_t items = updfile::block_count(updfile::kUpdateFile) / 2;
  write(updfile::kUpdateFile, items, [](updfile::Block& b) { b.fill(0); });
  EXPECT_FALSE(fields::index_current(kept));
  fields::reindex_block(kept, updfile::kUpdateFile, items);
  EXPECT_TRUE(fields::index_current(kept));
  // Blocks 1, 8, 15 and so on, each reindexed before the next write. Adding 1 to bytes 11, 24, 37
  // and on alters whatever fields lie there; a byte of 255 wraps to 0.
  for (int32_t n = 1; n <= updfile::block_count(updfile::kUpdateFile); n += 7) {
    write(updfile::kUpdateFile, n, [](updfile::Block& b) {
      for (size_t i = 11; i < b.size(); i += 13) b[i] = static_cast<uint8_t>(b[i] + 1);
    });
    fields::reindex_block(kept, updfile::kUpdateFile, n);
  }
  write(updfile::kPlayerFile, 5, [](updfile::Block& b) {
    for (size_t i = 11; i < b.size(); i += 2) b[i] = 0;
  });
  fields::reindex_block(kept, updfile::kPlayerFile, 5);

  const fields::ReferenceIndex fresh = fields::index_references(files);
  // The targets of both indexes are asked about: a reference that kept failed to drop may show
  // only in its own keys, one it failed to add only in the fresh ones.
  std::set<int64_t> all = targets(kept);
  all.merge(targets(fresh));
  // Keeps the test from passing with next to nothing compared.
  ASSERT_GT(all.size(), 20u);
  for (int64_t key : all) {
    // Undoes the index's key: the high half is the list and the low half the number, so
    // 0x0000000200000009 is list 2, number 9.
    const int list_of = static_cast<int>(key >> 32);
    const auto number = static_cast<int32_t>(static_cast<uint32_t>(key));
    // Compares file, block, name and fields but not record ids, which may differ: a record found
    // after the scan sits at the end of kept.records, but in block order in fresh.
    const auto blocks = [&](const fields::ReferenceIndex& i) {
      std::vector<std::tuple<bool, int32_t, std::string, std::vector<int>>> out;
      for (const fields::Referrer& r : fields::referrers(i, list_of, number))
        out.emplace_back(r.in_player_file, r.block, r.header.name, r.fields);
      return out;
    };
    EXPECT_EQ(blocks(kept), blocks(fresh)) << "list " << list_of << " number " << number;
  }
}

}  // namespace
