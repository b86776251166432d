#include "converter/game_file.h"
#include "converter/pass_screen.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "platform/dosfile.h"
#include "platform/journal_format.h"
#include "platform/kept_date.h"
#include "platform/program.h"
#include "platform/video.h"
#include "terminal/pipe.h"
#include "testing/harness.h"
#include "testing/update_fixtures.h"
#include "updfile/block_store.h"
#include "updfile/type_index.h"

namespace {

using converter::Kind;
using converter::kKinds;

const Kind& kItems = kKinds[0];
const Kind& kMonsters = kKinds[1];
const Kind& kRaces = kKinds[3];

// A page of a game data file: its gate byte and the numbers of its slots.
struct Page {
  uint8_t gate;
  std::vector<int16_t> numbers;  // slot 1, 2, ...; the slots after them begin with a negative number
};

constexpr char kUntouched = '\xA5';

// Page 0 and the page headers hold bytes of their own, every slot byte but
// the number is kUntouched, so that any byte a pass writes shows.
std::string game_file(const Kind& k, const std::vector<Page>& pages) {
  std::string out(k.page_bytes, '\x5A');
  for (const Page& p : pages) {
    std::string page(k.page_bytes, kUntouched);
    page.replace(0, 6, "HEADER");
    for (size_t j = 0; j < p.numbers.size(); ++j) {
      const size_t at = 6 + j * k.record_bytes;
      page[at] = static_cast<char>(p.numbers[j] & 0xFF);
      page[at + 1] = static_cast<char>((p.numbers[j] >> 8) & 0xFF);
    }
    page[10] = static_cast<char>(p.gate);
    out += page;
  }
  return out;
}

std::string slot_bytes(const Kind& k, const std::string& file, int64_t page, int slot) {
  return file.substr(static_cast<size_t>(page * k.page_bytes) + 6 + static_cast<size_t>(slot - 1) * k.record_bytes,
                     k.record_bytes);
}

// The record's own bytes of an update file record start: the number, then a
// letter pattern of the number (so byte 15, the gate after a copy into slot
// 1, is a letter).
void fill_record(gvtest::UpdateFileBuilder& u, int32_t b, int16_t number) {
  std::string body(2048 - 13, ' ');
  for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>('A' + (static_cast<size_t>(number) + i) % 26);
  u.set_bytes(b, 13, body);
}

class GameFileTest : public gvtest::FileTest {
 protected:
  void SetUp() override {
    gvtest::FileTest::SetUp();
    updfile::init_store();
    updfile::type_index() = updfile::TypeIndex{};
    converter::saved_count() = 0;
    u_.add_blanks(10);
  }
  void TearDown() override { updfile::close_store(); }

  // A run of records of one type with the given numbers, each followed by
  // `gap` blocks that are not record starts; the run's first block becomes
  // the type index entry. Returns the block of each record.
  std::vector<int32_t> add_run(uint8_t type, const std::vector<int16_t>& numbers, int gap = 0) {
    std::vector<int32_t> blocks;
    for (int16_t n : numbers) {
      const int32_t b = u_.add_record(type, n);
      fill_record(u_, b, n);
      blocks.push_back(b);
      if (gap) u_.add_blanks(gap);
    }
    if (!blocks.empty() && updfile::type_index().entry[type] == 0)
      updfile::type_index().entry[type] = static_cast<uint16_t>(blocks[0]);
    return blocks;
  }

  void write_update() {
    u_.write(updfile::kUpdateFile);
    updfile::type_index().update_block_count = updfile::block_count(updfile::kUpdateFile);
  }

  converter::PassStats run(const Kind& k, const std::vector<Page>& pages) {
    write_update();
    before_ = game_file(k, pages);
    gvtest::write_file(k.file, before_);
    const converter::PassStats stats = converter::apply_kind(k, {}, &converter::pass_screen());
    after_ = gvtest::read_file(k.file);
    return stats;
  }

  // The record's bytes that a pass copies, as the slot then holds them.
  std::string copied(const Kind& k, int32_t block) const {
    return std::string(reinterpret_cast<const char*>(u_.block(block).data()) + 11, k.bytes_copied);
  }

  gvtest::UpdateFileBuilder u_;
  std::string before_, after_;
};

struct GateCase {
  int gate;
  bool open;
};

class GateTest : public GameFileTest, public ::testing::WithParamInterface<GateCase> {};

TEST_P(GateTest, SlotsAreTakenOnlyWhileTheGateIsFrom3To254) {
  const GateCase c = GetParam();
  const auto blocks = add_run(5, {1, 2});
  const auto stats = run(kItems, {{static_cast<uint8_t>(c.gate), {1, 2}}});
  EXPECT_EQ(stats.searches, c.open ? 2 : 0);
  EXPECT_EQ(converter::saved_count(), c.open ? 2 : 0);
  if (c.open) {
    EXPECT_EQ(slot_bytes(kItems, after_, 1, 1), copied(kItems, blocks[0]));
    EXPECT_EQ(slot_bytes(kItems, after_, 1, 2), copied(kItems, blocks[1]));
  } else {
    EXPECT_EQ(after_, before_);
  }
}

INSTANTIATE_TEST_SUITE_P(Gates, GateTest,
                         ::testing::Values(GateCase{0, false}, GateCase{1, false}, GateCase{2, false},
                                           GateCase{255, false}, GateCase{3, true}, GateCase{254, true}),
                         [](const auto& param_info) { return "gate_" + std::to_string(param_info.param.gate); });

TEST_F(GameFileTest, TheGateIsReadAgainForEverySlot) {
  // Slot 1's copy brings the record's byte 4 into the gate: a 0 there closes
  // the page for slot 2.
  const auto blocks = add_run(5, {1, 2});
  u_.set_u8(blocks[0], 15, 0);
  const auto stats = run(kItems, {{7, {1, 2}}});
  EXPECT_EQ(stats.searches, 1);
  EXPECT_EQ(slot_bytes(kItems, after_, 1, 2), slot_bytes(kItems, before_, 1, 2));
}

TEST_F(GameFileTest, NumbersBelowOneAreSkippedWithoutASearch) {
  add_run(5, {1, 32767});
  const auto stats = run(kItems, {{9, {0, -1}}, {9, {-32768, 32767}}});
  EXPECT_EQ(stats.searches, 1);
  EXPECT_EQ(stats.found, 1);
  EXPECT_EQ(gvtest::screen_row_trimmed(3), "          Item 32767");
}

TEST_F(GameFileTest, ThreePagesOfItems) {
  const auto blocks = add_run(5, {1, 2, 3});
  write_update();
  before_ = game_file(kItems, {{9, {1, 2}}, {9, {3, 0}}}) + "tail of a page";
  gvtest::write_file(kItems.file, before_);
  const auto stats = converter::apply_kind(kItems, {}, &converter::pass_screen());
  after_ = gvtest::read_file(kItems.file);

  EXPECT_EQ(stats.searches, 3);
  EXPECT_EQ(stats.found, 3);
  // Page 1 is written once for its two records, with page 2 in the same
  // write; both were read in one.
  EXPECT_EQ(stats.page_writes, 2);
  EXPECT_EQ(stats.page_write_calls, 1);
  EXPECT_EQ(stats.page_read_calls, 1);
  EXPECT_EQ(stats.run_lookups, 0);
  EXPECT_EQ(converter::saved_count(), 3);
  EXPECT_EQ(slot_bytes(kItems, after_, 1, 1), copied(kItems, blocks[0]));
  EXPECT_EQ(slot_bytes(kItems, after_, 1, 2), copied(kItems, blocks[1]));
  EXPECT_EQ(slot_bytes(kItems, after_, 2, 1), copied(kItems, blocks[2]));
  // Everything else as it was: page 0, the headers, the empty slot, the
  // bytes after the last slot, the part page at the end.
  std::string expected = before_;
  for (auto [page, slot, block] :
       {std::tuple{1, 1, blocks[0]}, std::tuple{1, 2, blocks[1]}, std::tuple{2, 1, blocks[2]}})
    expected.replace(static_cast<size_t>(page * 2048 + 6 + (slot - 1) * 1021), 1021, copied(kItems, block));
  EXPECT_EQ(after_, expected);
  EXPECT_EQ(gvtest::screen_row(3).substr(10, 17), "Item 3" + std::string(11, ' '));
  EXPECT_EQ(gvtest::cell_fg(11, 3), 11);
}

TEST_F(GameFileTest, APassIntoASinkGivesThePagesItWouldWriteAndWritesNothing) {
  const auto blocks = add_run(5, {1, 2, 3});
  write_update();
  before_ = game_file(kItems, {{9, {1, 2}}, {9, {3, 0}}});
  gvtest::write_file(kItems.file, before_);
  ASSERT_EQ(::chmod(kItems.file, 0444), 0);  // for a run that is not root's
  struct stat old_stat {};
  ASSERT_EQ(::stat(kItems.file, &old_stat), 0);

  std::vector<std::pair<int64_t, std::string>> pages;
  const auto stats = converter::apply_kind(kItems, [&](int64_t page, std::span<const uint8_t> bytes) {
    pages.emplace_back(page, std::string(bytes.begin(), bytes.end()));
  });
  EXPECT_EQ(stats.page_writes, 2);  // page 1 changed twice, written once
  EXPECT_EQ(gvtest::read_file(kItems.file), before_);
  struct stat new_stat {};
  ASSERT_EQ(::stat(kItems.file, &new_stat), 0);
  EXPECT_EQ(new_stat.st_mtim.tv_nsec, old_stat.st_mtim.tv_nsec);
  EXPECT_EQ(new_stat.st_mtim.tv_sec, old_stat.st_mtim.tv_sec);

  // Each changed page once, in order, as the file would then hold it.
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0].first, 1);
  EXPECT_EQ(pages[1].first, 2);
  chmod(kItems.file, 0644);
  converter::apply_kind(kItems);
  after_ = gvtest::read_file(kItems.file);
  EXPECT_EQ(pages[0].second, after_.substr(2048, 2048));
  EXPECT_EQ(pages[1].second, after_.substr(2 * 2048, 2048));
  EXPECT_EQ(slot_bytes(kItems, after_, 1, 1), copied(kItems, blocks[0]));
}

TEST_F(GameFileTest, MonstersKeepTheirLastTwoBytes) {
  const auto blocks = add_run(7, {4, 5, 6});
  const auto stats = run(kMonsters, {{200, {4, 5, 6}}});
  EXPECT_EQ(stats.found, 3);
  for (int slot = 1; slot <= 3; ++slot) {
    const std::string s = slot_bytes(kMonsters, after_, 1, slot);
    EXPECT_EQ(s.substr(0, 671), copied(kMonsters, blocks[static_cast<size_t>(slot - 1)]));
    EXPECT_EQ(s.substr(671), std::string(2, kUntouched));
  }
  // The 23 bytes after the third slot are never touched.
  EXPECT_EQ(after_.substr(2048 + 6 + 3 * 673), before_.substr(2048 + 6 + 3 * 673));
}

TEST_F(GameFileTest, DateAndTimeKeptToTheNanosecond) {
  add_run(5, {1});
  write_update();
  gvtest::write_file(kItems.file, game_file(kItems, {{9, {1}}}));
  const timespec times[2] = {{1'000'000'000, 987'654'321}, {1'200'000'000, 123'456'789}};
  ASSERT_EQ(utimensat(AT_FDCWD, kItems.file, times, 0), 0);
  EXPECT_EQ(converter::apply_kind(kItems).page_writes, 1);
  struct stat st {};
  ASSERT_EQ(stat(kItems.file, &st), 0);
  EXPECT_EQ(st.st_mtim.tv_sec, 1'200'000'000);
  EXPECT_EQ(st.st_mtim.tv_nsec, 123'456'789);
  EXPECT_EQ(st.st_atim.tv_sec, 1'000'000'000);
  EXPECT_EQ(st.st_atim.tv_nsec, 987'654'321);
}

TEST_F(GameFileTest, BackOffFindsAnEarlierNumber) {
  // After 8 the walk meets 9-12 and steps back 12 + 3 - 3 blocks from the
  // block after 12, which with the gap after 3 is the block of 2: then 3.
  const auto blocks = add_run(5, {1, 2, 3});
  u_.add_blank();
  add_run(5, {4, 5, 6, 7, 8, 9, 10, 11, 12});
  u_.add_record(6, 1);  // the next run
  const auto stats = run(kItems, {{9, {8, 3}}});
  EXPECT_EQ(stats.found, 2);
  EXPECT_EQ(stats.run_lookups, 0);  // found by the walk itself
  EXPECT_EQ(slot_bytes(kItems, after_, 1, 2), copied(kItems, blocks[2]));
}

TEST_F(GameFileTest, RacesStepBackAfterOneGreaterNumber) {
  const auto blocks = add_run(1, {1, 2, 3, 4, 5, 6});
  u_.add_record(2, 1);
  const auto stats = run(kRaces, {{9, {5, 2}}});
  EXPECT_EQ(stats.found, 2);
  EXPECT_EQ(stats.run_lookups, 0);
  EXPECT_EQ(slot_bytes(kRaces, after_, 1, 2), copied(kRaces, blocks[1]));
}

TEST_F(GameFileTest, ANumberTheRunLacksWithEnoughGreaterNumbersBehindIt) {
  // Looking for 3, the walk meets 4-7, steps back to the run's start, meets
  // them again, and would for ever: it ends, 3 is passed over, 5 is found.
  const auto blocks = add_run(5, {1, 2, 4, 5, 6, 7});
  u_.add_record(6, 1);
  const auto stats = run(kItems, {{9, {3, 5}}});
  EXPECT_EQ(stats.searches, 2);
  EXPECT_EQ(stats.found, 1);
  EXPECT_EQ(slot_bytes(kItems, after_, 1, 1), slot_bytes(kItems, before_, 1, 1));
  EXPECT_EQ(slot_bytes(kItems, after_, 1, 2), copied(kItems, blocks[3]));
}

TEST_F(GameFileTest, ANumberTheRunHoldsIsFoundWhereTheWalkWouldGoRound) {
  // Records of three blocks each: stepping back by the difference of the
  // numbers lands too late, on the same block again and again.
  const auto blocks = add_run(5, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 2);
  u_.add_record(6, 1);
  const auto stats = run(kItems, {{9, {8, 2}}, {9, {9}}});
  EXPECT_EQ(stats.found, 3);
  EXPECT_EQ(stats.run_lookups, 1);
  EXPECT_EQ(slot_bytes(kItems, after_, 1, 2), copied(kItems, blocks[1]));
  // The search goes on from the found record.
  EXPECT_EQ(slot_bytes(kItems, after_, 2, 1), copied(kItems, blocks[8]));
}

TEST_F(GameFileTest, ANumberTheRunLacksWithFewGreaterNumbersBehindIt) {
  // The walk for 3 ends on the next run's start; 3 is passed over and the
  // search for 4 begins where the search for 3 began.
  const auto blocks = add_run(5, {1, 2, 4});
  u_.add_record(6, 1);
  const auto stats = run(kItems, {{9, {1, 2}}, {9, {3, 4}}});
  EXPECT_EQ(stats.searches, 4);
  EXPECT_EQ(stats.found, 3);
  EXPECT_EQ(stats.run_lookups, 1);  // 4 found by the walk from 3's start
  EXPECT_EQ(slot_bytes(kItems, after_, 2, 1), slot_bytes(kItems, before_, 2, 1));
  EXPECT_EQ(slot_bytes(kItems, after_, 2, 2), copied(kItems, blocks[2]));
}

TEST_F(GameFileTest, ARunThatEndsTheFile) {
  // 9 lies above every number of a run that ends the file: the search ends
  // at the last block instead of reading past it.
  const auto blocks = add_run(5, {1, 2});
  const auto stats = run(kItems, {{9, {1, 9}}, {9, {2}}});
  EXPECT_EQ(stats.searches, 3);
  EXPECT_EQ(stats.found, 2);
  EXPECT_EQ(slot_bytes(kItems, after_, 2, 1), copied(kItems, blocks[1]));
}

TEST_F(GameFileTest, ARecordNumberedMinusOneEndsTheWalk) {
  // The walk for 2 begins after 1 and stops on -1 as on the end of the run;
  // the run's own 2 is then the first one, not the one after the -1.
  const auto blocks = add_run(5, {2, 1, -1, 2});
  u_.set_bytes(blocks[3], 20, "the later record 2");
  u_.add_record(6, 1);
  const auto stats = run(kItems, {{9, {1, 2}}});
  EXPECT_EQ(stats.found, 2);
  EXPECT_EQ(stats.run_lookups, 1);
  EXPECT_EQ(slot_bytes(kItems, after_, 1, 2), copied(kItems, blocks[0]));
}

// Numbers out of order send the walk back again and again; it walks on
// what it has read of the run, so each block of the run is read from the
// disk once for the pass, and a record found is read alone (its neighbours
// are not read again around it).
TEST_F(GameFileTest, AWalkThatStepsBackReadsEachBlockOnce) {
  std::vector<int16_t> numbers;
  for (int16_t n = 1; n <= 300; ++n)
    numbers.push_back(static_cast<int16_t>((n * 97) % 301));  // 97, 194, 90 ... all of 1-300
  const auto blocks = add_run(5, numbers);
  u_.add_record(6, 1);
  std::vector<Page> pages;
  for (int16_t n = 1; n <= 300; n += 2) pages.push_back(Page{9, {n, static_cast<int16_t>(n + 1)}});
  const auto stats = run(kItems, pages);
  EXPECT_EQ(stats.found, 300);
  for (size_t i = 0; i < numbers.size(); ++i) {
    const int16_t n = numbers[i];
    ASSERT_EQ(slot_bytes(kItems, after_, (n + 1) / 2, 2 - n % 2), copied(kItems, blocks[i])) << "item " << n;
  }
  const updfile::StoreCounters& c = updfile::store_counters();
  EXPECT_LE(c.block_reads, 301 + 10 + 300) << "the run, the window's reach past it, the records found";
}

// A pass waits for the disk twice, however many pages it writes: the
// journal's entry of their old bytes, then its file (the date set back).
// The world's first run also makes the journal and flushes its folder.
TEST_F(GameFileTest, APassFlushesTwice) {
  add_run(5, {1, 2, 3, 4});
  u_.add_record(6, 1);
  run(kItems, {{9, {1, 2}}, {9, {3, 4}}});  // makes the journal
  gvtest::write_file(kItems.file, before_);
  platform::reset_flush_count();
  EXPECT_EQ(converter::apply_kind(kItems).page_writes, 2);
  EXPECT_EQ(platform::flush_count().flushes, 2);
  EXPECT_EQ(platform::flush_count().waits, 2);
}

TEST_F(GameFileTest, ARecordFoundTwiceIsCopiedTwice) {
  const auto blocks = add_run(5, {1, 2});
  const auto stats = run(kItems, {{9, {2, 2}}});
  EXPECT_EQ(stats.found, 2);
  EXPECT_EQ(stats.page_writes, 1);  // the page, once, with the second copy
  EXPECT_EQ(slot_bytes(kItems, after_, 1, 2), copied(kItems, blocks[1]));
}

TEST_F(GameFileTest, AKindWithoutRecordsIsSkippedAndSaysSo) {
  add_run(6, {1});
  const auto stats = run(kItems, {{9, {1, 2}}});
  EXPECT_TRUE(stats.skipped);
  EXPECT_EQ(stats.searches, 0);
  EXPECT_EQ(after_, before_);
  EXPECT_EQ(gvtest::screen_row_trimmed(9), "          Item - no records of this kind in QFHUPDAT.DAT, pass skipped");
  EXPECT_EQ(platform::where_y(), 1);  // the cursor stays for the count
}

// Pages are read a run at a time and each changed page written once, when
// the pass leaves its run: changed neighbours in one write, the others
// alone, and what lies between them untouched.
TEST_F(GameFileTest, PagesAreReadInRunsAndWrittenOnceEach) {
  const Kind& spells = kKinds[2];
  const int64_t per_run = converter::kPageRunBytes / spells.page_bytes;
  ASSERT_EQ(per_run, 512);
  const std::vector<int64_t> live = {1, 2, 511, 512, 513, 1024, 1099};  // of pages 1 to 1099
  std::vector<int16_t> numbers;
  for (size_t i = 0; i < live.size(); ++i) numbers.push_back(static_cast<int16_t>(i + 1));
  const auto blocks = add_run(6, numbers);
  std::vector<Page> pages(1099, Page{0, {99}});  // closed: never searched
  for (size_t i = 0; i < live.size(); ++i) pages[static_cast<size_t>(live[i] - 1)] = Page{9, {numbers[i], 0}};
  const auto stats = run(spells, pages);

  EXPECT_EQ(stats.found, 7);
  EXPECT_EQ(stats.page_read_calls, 3);  // pages 1-512, 513-1024, 1025-1099
  EXPECT_EQ(stats.page_writes, 7);
  EXPECT_EQ(stats.page_write_calls, 5);  // 1-2 and 511-512, 513, 1024, 1099
  std::string expected = before_;
  for (size_t i = 0; i < live.size(); ++i)
    expected.replace(static_cast<size_t>(live[i] * spells.page_bytes + 6), spells.bytes_copied,
                     copied(spells, blocks[i]));
  EXPECT_TRUE(after_ == expected);
}

// A pass over a file of page 0 alone (or a part of page 1) fails on its
// first read and writes nothing.
TEST_F(GameFileTest, AFileWithoutPageOneIsADiskReadError) {
  add_run(5, {1});
  write_update();
  for (size_t size : {size_t{0}, size_t{2048}, size_t{2048 + 2047}}) {
    const std::string bytes(size, '\x33');
    gvtest::write_file(kItems.file, bytes);
    try {
      converter::apply_kind(kItems);
      ADD_FAILURE() << size << " bytes: no error";
    } catch (const platform::RunError& e) {
      EXPECT_EQ(e.code, platform::dos::kDiskRead) << size;
      EXPECT_NE(e.what.find(kItems.file), std::string::npos) << e.what;
    }
    EXPECT_EQ(gvtest::read_file(kItems.file), bytes) << size;
  }
}

// A pass that fails half way leaves in the file what it changed before, as
// when each page was written as soon as its record was replaced.
TEST_F(GameFileTest, WhatAFailedPassChangedIsInTheFile) {
  const auto first = add_run(5, {1});
  u_.add_blanks(30);
  add_run(5, {2});
  write_update();  // the store now counts 42 blocks
  std::filesystem::resize_file(updfile::kUpdateFile, 25 * 2048);
  before_ = game_file(kItems, {{9, {1, 0}}, {9, {2, 0}}});
  gvtest::write_file(kItems.file, before_);
  try {
    converter::apply_kind(kItems);
    FAIL() << "the search for 2 read past the file's end";
  } catch (const platform::RunError& e) {
    EXPECT_EQ(e.code, platform::dos::kDiskRead);
    EXPECT_NE(e.what.find(updfile::kUpdateFile), std::string::npos) << e.what;
  }
  after_ = gvtest::read_file(kItems.file);
  EXPECT_EQ(slot_bytes(kItems, after_, 1, 1), copied(kItems, first[0]));
  EXPECT_EQ(slot_bytes(kItems, after_, 2, 1), slot_bytes(kItems, before_, 2, 1));
  EXPECT_EQ(after_.size(), before_.size());
}

// A page write that fails (EIO, a full disk) ends the pass as the block
// store's batch does: the pages written before it stay, the failed one and
// those after it are not written (nor the failed one written again), the
// file gets its old date back, no intent file is left, and the error names
// the file and the page. A flush that fails after the writes is an error
// too: the data may not be on the disk.
TEST_F(GameFileTest, AFailedWriteOrFlushEndsThePassAsTheBlockStoreDoes) {
  const auto blocks = add_run(5, {1, 2});
  write_update();
  const struct {
    const char* name;
    platform::FileOp op;
    // What comes first: the journal's making (a write; two flushes) and
    // the pass's entry (a write; a flush).
    int nth;
    int err;
    const char* what;
    bool second_page_written;
  } cases[] = {
      {"write of page 3", platform::FileOp::Write, 4, EIO, "QFHITEMS.dat: page 3: write failed (Input/output error)",
       false},
      {"write, disk full", platform::FileOp::Write, 4, ENOSPC,
       "QFHITEMS.dat: page 3: write failed (No space left on device)", false},
      {"flush", platform::FileOp::Flush, 4, EIO,
       "QFHITEMS.dat: the data may not be on the disk (flush: Input/output error)", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Two changed pages apart: two writes.
    before_ = game_file(kItems, {{9, {1, 0}}, {9, {0, 0}}, {9, {2, 0}}, {9, {}}});
    gvtest::write_file(kItems.file, before_);
    const timespec old_times[2] = {{1'400'000'000, 7}, {1'400'000'000, 7}};
    ASSERT_EQ(utimensat(AT_FDCWD, kItems.file, old_times, 0), 0);
    std::filesystem::remove(platform::kJournalFile);
    platform::inject_failure(c.op, c.nth, c.err);
    try {
      converter::apply_kind(kItems);
      ADD_FAILURE() << "no error";
    } catch (const platform::RunError& e) {
      EXPECT_EQ(e.code, platform::dos::kDiskWrite);
      EXPECT_EQ(e.what, c.what);
    }
    platform::clear_injected_failures();
    after_ = gvtest::read_file(kItems.file);
    EXPECT_EQ(slot_bytes(kItems, after_, 1, 1), copied(kItems, blocks[0]));
    EXPECT_EQ(slot_bytes(kItems, after_, 3, 1) == copied(kItems, blocks[1]), c.second_page_written);
    struct stat st {};
    ASSERT_EQ(stat(kItems.file, &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, old_times[1].tv_sec);
    EXPECT_EQ(st.st_mtim.tv_nsec, old_times[1].tv_nsec);
    EXPECT_FALSE(std::filesystem::exists(std::string(kItems.file) + ".gvdate"));
  }
}

// Each kind's progress line leaves row 3 as its text through pipe_write
// does: the label in its colour, the number, ten spaces over what was there.
class ProgressLineTest : public GameFileTest, public ::testing::WithParamInterface<int> {};

TEST_P(ProgressLineTest, IsItsTextThroughPipeWrite) {
  const Kind& k = kKinds[static_cast<size_t>(GetParam())];
  add_run(k.record_type, {12345});
  const auto fill_screen = [] {
    platform::video_reset();
    for (int r = 1; r <= 25; ++r) {
      platform::goto_xy(1, r);
      terminal::pipe_write("|\x05" + std::string(79, 'x'));
    }
    platform::goto_xy(1, 1);
  };
  fill_screen();
  run(k, {{9, {12345}}});
  const platform::Video shown = platform::video();
  fill_screen();
  platform::goto_xy(11, 3);
  terminal::pipe_write(progress_label(k) + std::string("12345") + std::string(10, ' '));
  const platform::Video& expected = platform::video();
  EXPECT_EQ(shown.col, expected.col);
  EXPECT_EQ(shown.row, expected.row);
  EXPECT_EQ(shown.attr, expected.attr);
  for (int c = 0; c < platform::kScreenCols; ++c) {
    EXPECT_EQ(shown.cells[2][c].ch, expected.cells[2][c].ch) << "col " << c + 1;
    EXPECT_EQ(shown.cells[2][c].attr, expected.cells[2][c].attr) << "col " << c + 1;
    EXPECT_EQ(shown.cells[2][c].highlight, expected.cells[2][c].highlight) << "col " << c + 1;
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, ProgressLineTest, ::testing::Range(0, converter::kKindCount),
                         [](const auto& param_info) {
                           std::string name = kKinds[static_cast<size_t>(param_info.param)].file;
                           return name.substr(0, name.find('.'));
                         });

// A small world: every kind with a few live records, most of them in the
// update file with other bytes than the game's.
class RunTest : public GameFileTest {
 protected:
  void write_world() {
    for (const Kind& k : kKinds) {
      add_run(k.record_type, {1, 2, 3});
      std::vector<int16_t> numbers;
      for (int s = 1; s <= k.slots; ++s) numbers.push_back(static_cast<int16_t>(s <= 3 ? s : 0));
      gvtest::write_file(k.file, game_file(k, {{9, numbers}, {9, {}}}));
    }
    write_update();
  }
};

TEST_F(RunTest, SixPassesThenTheCount) {
  write_world();
  converter::run_passes();
  // Items and spells have two slots a page, shops one: 2 + 3 + 2 + 3 + 3 + 1.
  EXPECT_EQ(gvtest::screen_row_trimmed(7), "Saved: 14") << gvtest::screen_dump();
  EXPECT_EQ(gvtest::screen_row(3).substr(10, 6), "Shop 1");
  EXPECT_EQ(converter::saved_count(), 14);
}

// The six passes find their pages first; the old bytes of them all go to
// the journal in one flush, then each file is written and flushed once:
// seven waits for the disk, once the world's journal is made.
TEST_F(RunTest, TheSixPassesWaitForTheDiskSevenTimes) {
  write_world();
  std::vector<std::string> before;
  for (const Kind& k : kKinds) before.push_back(gvtest::read_file(k.file));
  converter::run_passes();  // makes the journal
  for (size_t i = 0; i < kKinds.size(); ++i) gvtest::write_file(kKinds[i].file, before[i]);
  platform::reset_flush_count();
  converter::run_passes();
  EXPECT_EQ(converter::saved_count(), 14);
  EXPECT_EQ(platform::flush_count().flushes, 7);
  EXPECT_EQ(platform::flush_count().waits, 7);
  for (size_t i = 0; i < kKinds.size(); ++i) EXPECT_NE(gvtest::read_file(kKinds[i].file), before[i]) << kKinds[i].file;
}

// Files of another user: the pages are written, the date cannot be set back.
// That is told on the pass's row and on stderr, and the other five files are
// still converted.
TEST_F(RunTest, ADateThatCannotBeKeptIsAWarningAndTheOtherFilesAreConverted) {
  write_world();
  platform::take_notes();
  platform::inject_failure(platform::FileOp::SetStamp, 1, EPERM);
  ASSERT_NO_THROW(converter::run_passes());
  platform::clear_injected_failures();
  EXPECT_EQ(gvtest::screen_row_trimmed(7), "Saved: 14") << gvtest::screen_dump();
  EXPECT_EQ(gvtest::screen_row_trimmed(9).rfind("          Item Warning: QFHITEMS.dat: cannot set the d", 0), 0u)
      << gvtest::screen_dump();
  const std::vector<std::string> notes = platform::take_notes();
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0], "QFHITEMS.dat: cannot set the date and time (Operation not permitted)");
  for (const Kind& k : kKinds) EXPECT_FALSE(std::filesystem::exists(std::string(k.file) + ".gvdate")) << k.file;
}

TEST_F(RunTest, AnUpdateFileWithoutBlocksSaysNothingWasConverted) {
  write_world();
  gvtest::write_file(updfile::kUpdateFile, "");
  updfile::init_store();  // as a new run finds it
  updfile::type_index() = updfile::TypeIndex{};
  platform::take_notes();
  converter::run_passes();
  EXPECT_EQ(gvtest::screen_row_trimmed(5), "Saved: 0") << gvtest::screen_dump();
  EXPECT_EQ(gvtest::screen_row_trimmed(6), "Warning: QFHUPDAT.DAT holds no blocks: nothing was converted");
  EXPECT_EQ(platform::take_notes(), std::vector<std::string>{"QFHUPDAT.DAT holds no blocks: nothing was converted"});
}

struct BadFileCase {
  const char* what;
  int code;
};

class BadGameFileTest : public RunTest, public ::testing::WithParamInterface<BadFileCase> {};

TEST_P(BadGameFileTest, EveryFileIsCheckedBeforeAnyPassWrites) {
  write_world();
  const std::string what = GetParam().what;
  const char* bad = kKinds[4].file;  // the classes, the fifth pass
  if (what == "missing") std::filesystem::remove(bad);
  if (what == "read_only") std::filesystem::permissions(bad, std::filesystem::perms::owner_read);
  if (what == "one_page") gvtest::write_file(bad, std::string(1536 + 1535, '\0'));
  if (what == "read_only" && geteuid() == 0) GTEST_SKIP() << "root can write a read-only file";
  const std::string items = gvtest::read_file(kItems.file);
  try {
    converter::run_passes();
    FAIL() << "no run-time error";
  } catch (const platform::RunError& e) {
    EXPECT_EQ(e.code, GetParam().code);
    EXPECT_NE(e.what.find(bad), std::string::npos) << e.what;
  }
  EXPECT_EQ(gvtest::read_file(kItems.file), items);
  EXPECT_EQ(converter::saved_count(), 0);
}

INSTANTIATE_TEST_SUITE_P(Files, BadGameFileTest,
                         ::testing::Values(BadFileCase{"missing", platform::dos::kFileNotFound},
                                           BadFileCase{"read_only", platform::dos::kAccessDenied},
                                           BadFileCase{"one_page", platform::dos::kDiskRead}),
                         [](const auto& param_info) { return std::string(param_info.param.what); });

}  // namespace

namespace {

// The files the passes rewrite in place, and the update and player files,
// are the ones whose dates a killed run's intent files get back.
TEST(GameFileKinds, EveryFileRewrittenInPlaceGetsItsDateBackAfterAKill) {
  const auto& names = platform::kRewrittenInPlace;
  std::vector<std::string> expected = {updfile::kUpdateFile, updfile::kPlayerFile};
  for (const Kind& k : kKinds) expected.push_back(k.file);
  EXPECT_EQ(std::vector<std::string>(std::begin(names), std::end(names)), expected);
}

}  // namespace
