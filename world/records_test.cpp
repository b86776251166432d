/*
 * Builds whole worlds as lists of blocks and checks that the records in them agree with the
 * layouts, with each other and with the sample content. check_world does the broad part: it groups
 * record starts into runs by type, collects the numbers found in them, and only then resolves the
 * references in update and player blocks against those numbers. Both the sample world and a small
 * generated one pass through it. The remaining tests cover counts, text and action storage,
 * repeatable generation, the full-size block count, and the values the record builders accept or
 * refuse.
 */
#include "world/records.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "fields/layout.h"
#include "world/game_files.h"
#include "world/layouts.h"
#include "world/sample_content.h"
#include "world/world_test_support.h"

namespace {

using updfile::Block;
using world::FieldRow;

// A stretch of records of one type. Blocks that start no record may lie inside it, because only a
// start of another type ends it, so starts can be shorter than last - first + 1.
struct Run {
  int type;
  int32_t first, last;  // blocks, from 1
  std::vector<int32_t> starts;
};

// Block n (from 1) of a file's blocks.
const Block& block_of(const std::vector<Block>& blocks, int32_t n) { return blocks[static_cast<size_t>(n - 1)]; }

std::vector<Run> runs_of(const std::vector<Block>& blocks, int32_t from) {
  std::vector<Run> runs;
  for (int32_t n = from; n <= static_cast<int32_t>(blocks.size()); ++n) {
    const Block& b = block_of(blocks, n);
    if (!updfile::is_record_start(b)) continue;
    // A type that comes back after another opens a new run, which is how check_world can notice
    // it. Starts of type 5 in blocks 3, 4 and 6 and of type 9 in block 7 give a run 3 to 6 with
    // three starts, then a run at 7.
    if (runs.empty() || runs.back().type != updfile::record_type(b)) runs.push_back({updfile::record_type(b), n, n, {}});
    runs.back().last = n;
    runs.back().starts.push_back(n);
  }
  return runs;
}

// Relies on row 0 of each layout being the record number; the order checks would read another
// field if it were not.
int number_of(const Block& b, int t) { return gvtest::number_at(b, world::layout_table(t)[0]); }

// The record editors' step to the next block: p+1, p+2, p+4 ... until a record start.
int32_t step_right(const std::vector<Block>& blocks, int32_t p) {
  auto count = static_cast<int32_t>(blocks.size());
  int32_t c = p + 1, prev = p;
  if (c > count) return p;
  while (!updfile::is_record_start(block_of(blocks, c))) {
    // prev stays at p, so the distance doubles: from block 10 the steps look at 11, 12, 14 and 18.
    // Blocks in between are not examined, so with 11 and 12 spare a record starting at 13 is
    // passed over.
    int32_t next = 2 * c - prev;
    // Returning p means that no record was reached. A doubled step may not land on the last block,
    // although the first step, p + 1, may.
    if (next < 1 || next > count - 1) return p;
    c = next;
  }
  return c;
}

// The world's invariants, for the sample world and a large one alike.
void check_world(const gvtest::WorldBlocks& w) {
  const std::vector<Block>& u = w.update;
  // ASSERT ends this function at once, which keeps the fixed indexes below inside the vector.
  ASSERT_GE(u.size(), 11u);
  EXPECT_FALSE(updfile::is_record_start(u[0]));
  EXPECT_FALSE(updfile::is_record_start(u[1]));
  ASSERT_TRUE(updfile::is_record_start(u[2]));
  EXPECT_EQ(updfile::record_type(u[2]), updfile::type::Messages);

  std::vector<Run> runs = runs_of(u, 3);
  std::set<int> seen;
  std::map<int, std::set<int>> numbers;  // by record type
  for (const Run& run : runs) {
    SCOPED_TRACE("run of type " + std::to_string(run.type) + " from block " + std::to_string(run.first));
    EXPECT_TRUE(updfile::is_known_type(run.type));
    EXPECT_TRUE(seen.insert(run.type).second) << "a second run of the type";
    if (run.type != updfile::type::Messages) { EXPECT_GT(run.first, 10); }
    int previous = 0;
    for (int32_t n : run.starts) {
      int number = number_of(block_of(u, n), run.type);
      EXPECT_GT(number, previous) << "block " << n;
      previous = number;
      // The set has to be complete before references are resolved, since a record may name one
      // whose run comes later in the file.
      numbers[run.type].insert(number);
      EXPECT_EQ(gvtest::sort_number(block_of(u, n)), number) << "block " << n;
    }
    // Stepping right from each record reaches the next one.
    for (size_t i = 0; i + 1 < run.starts.size(); ++i)
      EXPECT_EQ(step_right(u, run.starts[i]), run.starts[i + 1]) << "from block " << run.starts[i];
  }
  EXPECT_EQ(seen.size(), 10u);

  // Every reference names a record that exists (0 names none), every code a label.
  auto check_references = [&](const Block& b, int t, int32_t block_number) {
    for (const FieldRow& row : world::layout_table(t)) {
      if (row.refers_to == world::refers::None) continue;
      int32_t v = gvtest::number_at(b, row);
      if (v == 0) continue;
      // Values up to 10 are record types and pick a set of numbers; larger ones pick a code range,
      // inclusive at both ends.
      if (row.refers_to <= 10)
        EXPECT_TRUE(numbers[row.refers_to].count(v))
            << "block " << block_number << " " << row.name << " = " << v << ": no such record";
      else
        EXPECT_TRUE(v >= world::code_range(row.refers_to).first && v <= world::code_range(row.refers_to).last)
            << "block " << block_number << " " << row.name << " = " << v << ": no such code";
    }
  };
  for (int32_t n = 1; n <= static_cast<int32_t>(u.size()); ++n)
    if (updfile::is_record_start(block_of(u, n)))
      check_references(block_of(u, n), updfile::record_type(block_of(u, n)), n);

  // Names where the sort utility reads them, as the title field shows them.
  for (int32_t n = 1; n <= static_cast<int32_t>(u.size()); ++n) {
    const Block& b = block_of(u, n);
    int t = updfile::record_type(b);
    if (!updfile::is_record_start(b) || t == updfile::type::Rooms) continue;
    std::string name = gvtest::sort_name(b);
    EXPECT_FALSE(name.empty()) << "block " << n;
    if (t != updfile::type::Texts) {
      EXPECT_EQ(name, gvtest::text_at(b, world::layout_table(t)[1])) << "block " << n;
    }
  }

  // The converted kinds hold nothing past the bytes the converter copies.
  for (int32_t n = 1; n <= static_cast<int32_t>(u.size()); ++n) {
    const Block& b = block_of(u, n);
    const world::GameKind* kind = world::game_kind_for_type(updfile::record_type(b));
    if (!updfile::is_record_start(b) || !kind) continue;
    // Record data begins at offset 11, so with a record_size of 100 each byte from offset 111 on
    // has to be zero.
    for (size_t i = 11 + static_cast<size_t>(kind->record_size); i < b.size(); ++i)
      ASSERT_EQ(b[i], 0) << "block " << n << " offset " << i;
  }

  // Texts: a terminator inside the block, and pieces that hold the whole text.
  for (const Run& run : runs) {
    if (run.type != updfile::type::Texts) continue;
    for (int32_t n : run.starts) {
      int z = fields::text_terminator(block_of(u, n));
      EXPECT_LE(z, 2048) << "block " << n;
    }
  }

  // Players: from block 5, numbered in order, name from offset 13.
  const std::vector<Block>& p = w.players;
  ASSERT_GE(p.size(), 5u);
  for (size_t i = 0; i < 4; ++i) EXPECT_FALSE(updfile::is_record_start(p[i])) << "player block " << i + 1;
  std::vector<Run> player_runs = runs_of(p, 1);
  // Exactly one run is demanded here because everything below indexes player_runs[0].
  ASSERT_EQ(player_runs.size(), 1u);
  EXPECT_EQ(player_runs[0].first, 5);
  EXPECT_EQ(player_runs[0].type, updfile::kPlayerKind);
  int previous = 0;
  for (int32_t n : player_runs[0].starts) {
    const Block& b = block_of(p, n);
    int number = platform::get_i16(b, 11);
    EXPECT_GT(number, previous);
    previous = number;
    // Reads up to the first zero byte, so the name must be zero-terminated inside the block.
    std::string name(reinterpret_cast<const char*>(b.data() + 13));
    EXPECT_FALSE(name.empty());
    EXPECT_EQ(name, gvtest::text_at(b, world::layout_table(updfile::kPlayerKind)[1]));
    // Player references are looked up among the numbers gathered from the update blocks.
    check_references(b, updfile::kPlayerKind, n);
  }
  for (size_t i = 0; i + 1 < player_runs[0].starts.size(); ++i)
    EXPECT_EQ(step_right(p, player_runs[0].starts[i]), player_runs[0].starts[i + 1]);
}

TEST(SampleWorldTest, HoldsTheInvariants) { check_world(gvtest::sample_world_blocks()); }

TEST(SampleWorldTest, ASmallWorldOfEveryKind) {
  gvtest::WorldBlocks w = gvtest::sample_world_blocks();
  std::map<int, int> count;
  int spare = 0;
  for (size_t i = 2; i < w.update.size(); ++i) {
    if (updfile::is_record_start(w.update[i]))
      ++count[updfile::record_type(w.update[i])];
    else
      ++spare;
  }
  EXPECT_GE(count[1], 3);
  EXPECT_GE(count[2], 3);
  EXPECT_GE(count[3], 20);
  for (int t = 4; t <= 10; ++t) EXPECT_GE(count[t], 3) << t;
  EXPECT_GE(spare, 5);  // gaps of non-start blocks
  EXPECT_GE(w.players.size() - 4, 5u);
  EXPECT_EQ(count[9], static_cast<int>(world::sample::texts().size()));
}

TEST(SampleWorldTest, TextsAreStoredShiftedFromPosition23) {
  gvtest::WorldBlocks w = gvtest::sample_world_blocks();
  // Holds pointers into w.update, which stays unchanged while they are used. Two texts with one
  // number would share an entry and fail the size check below.
  std::map<int, const Block*> texts;
  for (const Block& b : w.update)
    if (updfile::is_record_start(b) && updfile::record_type(b) == 9) texts[updfile::record_number(b)] = &b;
  ASSERT_EQ(texts.size(), world::sample::texts().size());
  bool long_text = false;
  for (const world::sample::Text& t : world::sample::texts()) {
    const Block& b = *texts.at(t.number);
    std::string text = t.text;
    ASSERT_LE(text.size(), world::kMaxTextLength);
    int z = fields::text_terminator(b);
    // Positions count from 1 and indexes from 0: the first character is at index 22, position 23,
    // so a text of 10 characters ends at position 33.
    EXPECT_EQ(z, 23 + static_cast<int>(text.size()));
    EXPECT_EQ(b[21], ' ' + 32);
    for (size_t i = 0; i < text.size(); ++i) ASSERT_EQ(b[22 + i], static_cast<uint8_t>(text[i] + 32)) << i;
    // The sort utility's name of a text is a space and the text, line breaks shown as 250.
    std::string expected = (" " + text).substr(0, 255);
    for (char& c : expected)
      if (c == '\n') c = static_cast<char>(250);
    EXPECT_EQ(gvtest::sort_name(b), expected);
    // Needs 399 characters: z is then 422, and 400 / 50 + 3 gives 11.
    if ((z - 22) / 50 + 3 > 10) long_text = true;
  }
  EXPECT_TRUE(long_text) << "a text of more pieces than the screen shows";
}

TEST(SampleWorldTest, ActionsKeepTheirNumberInTheBlocksFirstBytes) {
  gvtest::WorldBlocks w = gvtest::sample_world_blocks();
  int seen = 0;
  for (const Block& b : w.update) {
    if (!updfile::is_record_start(b) || updfile::record_type(b) != 10) continue;
    ++seen;
    // seen counts from 1 in block order, so action numbers must run 1, 2, 3 without a gap.
    EXPECT_EQ(platform::get_i16(b, 0), seen);
    EXPECT_EQ(b[5], 0x80);
  }
  EXPECT_EQ(seen, static_cast<int>(world::sample::actions().size()));
}

TEST(LargeWorldTest, ASmallShapeHoldsTheInvariants) {
  world::LargeWorld shape;
  shape.total_blocks = 3000;
  shape.per_run = 150;
  shape.players = 40;
  gvtest::WorldBlocks w = gvtest::large_world_blocks(shape);
  EXPECT_EQ(w.update.size(), 3000u);
  EXPECT_EQ(w.players.size(), 44u);
  check_world(w);
}

TEST(LargeWorldTest, NamesAreInRandomOrderAndTheSameEveryTime) {
  world::LargeWorld shape;
  shape.total_blocks = 2000;
  shape.per_run = 100;
  shape.players = 3;
  gvtest::WorldBlocks a = gvtest::large_world_blocks(shape);
  gvtest::WorldBlocks b = gvtest::large_world_blocks(shape);
  EXPECT_TRUE(a.update == b.update);
  EXPECT_TRUE(a.players == b.players);
  std::vector<std::string> items;
  for (const Block& blk : a.update)
    if (updfile::is_record_start(blk) && updfile::record_type(blk) == 5) items.push_back(gvtest::sort_name(blk));
  ASSERT_EQ(items.size(), 100u);
  EXPECT_FALSE(std::is_sorted(items.begin(), items.end()));
  // A new seed must change the file, otherwise the equality above could come from output that
  // ignores the seed.
  shape.seed += 1;
  EXPECT_FALSE(gvtest::large_world_blocks(shape).update == a.update);
}

TEST(LargeWorldTest, FullSizeFillsEveryBlockTheTypeIndexAddresses) {
  world::LargeWorld shape;
  int32_t blocks = 0;
  std::map<int, int> count;
  int first_room = 0;
  world::large_update_file(shape, [&](const Block& b) {
    ++blocks;
    if (!updfile::is_record_start(b)) return;
    ++count[updfile::record_type(b)];
    if (updfile::record_type(b) == 3 && !first_room) first_room = blocks;
  });
  EXPECT_EQ(blocks, 65535);
  // These nine types take 36000 blocks, which leaves at most 29535 for rooms.
  for (int t : {1, 2, 4, 5, 6, 7, 8, 9, 10}) EXPECT_EQ(count[t], 4000) << t;
  EXPECT_GT(count[3], 15000);
  EXPECT_LE(count[3], 32767);
}

TEST(MakeRecordTest, RefusesWhatTheLayoutCannotHold) {
  using world::Value;
  EXPECT_THROW(world::make_record(5, std::vector<Value>{{"NO SUCH FIELD", 1}}), std::invalid_argument);
  EXPECT_THROW(world::make_record(5, std::vector<Value>{{"LEVEL", 256}}), std::invalid_argument);
  EXPECT_THROW(world::make_record(5, std::vector<Value>{{"TYPE", 40000}}), std::invalid_argument);
  EXPECT_THROW(world::make_record(5, std::vector<Value>{{"NAME", 3}}), std::invalid_argument);
  EXPECT_THROW(world::make_record(5, std::vector<Value>{{"LEVEL", "text"}}), std::invalid_argument);
  EXPECT_THROW(world::make_record(5, std::vector<Value>{{"NAME", "a name of thirty characters ok"}}),
               std::invalid_argument);
  EXPECT_NO_THROW(world::make_record(5, std::vector<Value>{{"NAME", "a name of 29 characters is ok"}}));
  EXPECT_THROW(world::make_record(12, std::vector<Value>{}), std::invalid_argument);
  // One character too many: 2025 characters put the terminator at position 2048, as checked below.
  EXPECT_THROW(world::make_text_record(1, std::string(2026, 'a')), std::invalid_argument);
  // Characters are stored with 32 added, and 224 + 32 is 256, which no longer fits a byte.
  EXPECT_THROW(world::make_text_record(1, "\xe0"), std::invalid_argument);
  Block full = world::make_text_record(1, std::string(2025, 'a'));
  EXPECT_EQ(fields::text_terminator(full), 2048);
  EXPECT_EQ(fields::text_terminator(world::make_text_record(2, "")), 23);
}

TEST(MakeRecordTest, ValuesGoToTheirFieldsLittleEndian) {
  using world::Value;
  // 258 is 1 * 256 + 2, so its low byte 2 comes first. -5 fills four bytes, from 0xFB at offset 49
  // to 0xFF at 52.
  Block b = world::make_record(5, std::vector<Value>{{"NUMBER", 258}, {"PRICE", -5}, {"LEVEL", 200}, {"NAME", "Axe"}});
  EXPECT_EQ(b[5], 0x80);
  EXPECT_EQ(b[10], 5);
  EXPECT_EQ(b[11], 2);
  EXPECT_EQ(b[12], 1);
  EXPECT_EQ(b[49], 0xFB);  // PRICE at position 50
  EXPECT_EQ(b[52], 0xFF);
  EXPECT_EQ(b[54], 200);  // LEVEL at 55
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data() + 15)), "Axe");
  Block spare = world::spare_block(5);
  EXPECT_FALSE(updfile::is_record_start(spare));
  // A spare block still carries its type, so the type byte alone does not mark a record.
  EXPECT_EQ(spare[10], 5);
}

}  // namespace
