// The game's own data files, rewritten from the update file: one pass per
// kind of record, all passes one routine driven by a row of the kind table.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace converter {

// A game data file is pages of a fixed size; page 0 is never touched. A page
// is a 6-byte header, then the slots, one record each.
constexpr size_t kPageHeader = 6;
constexpr size_t kGateOffset = 10;  // the page's gate byte, inside slot 1
constexpr uint8_t kGateFirst = 3;   // a page's slots are taken while its gate byte is from 3
constexpr uint8_t kGateLast = 254;  // to 254
constexpr int64_t kFirstPage = 1;   // page 0 is never read or written

struct Kind {
  int pass;             // 1-6, the order of the passes
  const char* file;     // the game data file
  uint8_t record_type;  // of the update file
  uint32_t page_bytes;
  int slots;  // per page
  uint32_t record_bytes;
  uint32_t bytes_copied;  // from offset 11 of the record start over the slot's first bytes
  int back_off;           // greater numbers the search meets before it steps back
  const char* label;      // of the progress line, shown in light cyan
};

constexpr int kKindCount = 6;

// A pass reads its file this many bytes of whole pages at a time (one page
// at least), and writes the pages it changed there when it leaves them.
constexpr int64_t kPageRunBytes = 256 * 1024;

// items, monsters, spells, races, classes, shops: the order of the passes.
constexpr std::array<Kind, kKindCount> kKinds = {{
    {1, "QFHITEMS.dat", 5, 2048, 2, 1021, 1021, 4, "Item "},
    {2, "QFHKNMSR.dat", 7, 2048, 3, 673, 671, 4, "Mob "},
    {3, "QFHSPELS.dat", 6, 512, 2, 253, 253, 4, "Spell "},
    {4, "QFHRACE.dat", 1, 512, 4, 126, 126, 1, "Race "},
    {5, "QFHclass.dat", 2, 1536, 10, 153, 153, 4, "class "},
    {6, "QFHShopS.dat", 4, 512, 1, 506, 506, 4, "Shop "},
}};

// What one pass did, for tests and benchmarks.
struct PassStats {
  bool skipped = false;          // the update file holds no record of the kind
  int32_t searches = 0;          // live slots, each with its progress line
  int32_t found = 0;             // records replaced
  int32_t page_writes = 0;       // pages written
  int32_t page_read_calls = 0;   // reads of the game file (a run of pages each)
  int32_t page_write_calls = 0;  // writes of it (changed neighbours together)
  int32_t run_lookups = 0;       // searches the forward walk did not end on their number
};

// Records overwritten by all passes of the run.
int32_t& saved_count();

// Every game data file exists, can be written and holds page 1; else the
// run-time error of the first that does not, before any pass writes.
void check_game_files();

// Where a pass's pages go. Unset: back into the game data file. Set: each
// page the pass would write goes to the sink instead (its number and bytes),
// the game data file is opened for reading only and nothing is written.
using PageSink = std::function<void(int64_t page, std::span<const uint8_t> bytes)>;

// What a pass reports as it goes, as a build reports to a status printer:
// the number of each search, a pass skipped for want of records, and a
// warning once its pages are written. gvconv's screen draws them
// (converter/pass_screen.h); gvcheck, which runs the passes into memory,
// gives none.
class PassProgress {
 public:
  virtual ~PassProgress() = default;
  virtual void searching(const Kind& kind, int32_t number) = 0;
  virtual void skipped(const Kind& kind) = 0;
  virtual void warning(const Kind& kind, const std::string& told) = 0;
};

// One pass over the kind's game data file; progress, when given, hears of it.
PassStats apply_kind(const Kind& kind, const PageSink& sink = {}, PassProgress* progress = nullptr);

// The converter's work after its start-up: the check above, a clear screen,
// the six passes on the screen, and "Saved: " with the count.
void run_passes();

}  // namespace converter
