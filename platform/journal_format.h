// The journal's format (docs/journal.md): ZKT07.JNL in the world's folder
// holds, for every run of a program that rewrote world files in place, the
// bytes each write overwrote and the files' dates before the run. A 16-byte
// header, then records appended one after another, each checksummed and
// framed at both ends so that a reader can walk it either way:
//
//   0   4  "GVJR"
//   4   4  the record's length L, all of it (little-endian, as every number)
//   8   4  the run's number
//   12  1  kind: 1 run, 2 file, 3 bytes, 4 end
//   13  3  zero
//   16     the kind's fields
//   L-8 4  CRC-32 of bytes 0 .. L-9
//   L-4 4  L again
//
// A run is its run record, a file record for each file before its first
// bytes record, a bytes record per region written, and an end record.
// Readers take the whole records; a stretch that is none (a record cut short
// by a kill, changed bytes) is skipped to the next whole record, and a run
// that such a stretch falls inside is damaged: it cannot be undone.
#pragma once
#include <cstdint>
#include <ctime>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace platform {

constexpr const char* kJournalFile = "ZKT07.JNL";

constexpr size_t kJournalHeaderSize = 16;  // "GVJOURNL", version 1, 4 zero bytes
constexpr uint32_t kJournalVersion = 1;
constexpr size_t kRecordHeadSize = 16;
constexpr size_t kRecordTailSize = 8;
// The longest record a writer makes (a region is a block or a few pages at
// most); a longer length is damage.
constexpr uint32_t kMaxRecordSize = 4u << 20;

enum class RecordKind : uint8_t { Run = 1, File = 2, Bytes = 3, End = 4 };
// What an undo of gvhistory took back: the runs from..to, or run from alone.
enum class UndoKind : uint8_t { None = 0, Runs = 1, Only = 2 };
// How a run's end came to be written: by the run itself, or by the next
// writer in the folder, which found the run cut short (killed) and set the
// files' dates back from it.
enum class RunEnd : uint8_t { Ended = 0, ClosedByNext = 1 };

struct RunHead {
  uint32_t number = 0;
  timespec time{};
  uint32_t pid = 0;
  uint32_t uid = 0;
  UndoKind undo = UndoKind::None;
  uint32_t undo_from = 0, undo_to = 0;
  std::string program;  // "gvedit"
  std::string user;     // the user's name, or the uid as a number
};

// A file as the run found it before its first write: the stamps are the
// ones to set back.
struct FileHead {
  uint8_t id = 0;    // within the run
  std::string name;  // a name of the folder, no path
  uint64_t device = 0, inode = 0;
  int64_t size = 0;
  timespec modified{}, accessed{};
};

// A region the run overwrote: where, and the CRC-32 of what it wrote there.
// The old bytes follow in the record.
struct BytesHead {
  uint8_t file = 0;
  int64_t offset = 0;
  uint32_t new_crc = 0;
};

uint32_t journal_crc(std::span<const uint8_t> bytes);

void append_journal_header(std::vector<uint8_t>& out);
bool is_journal_header(std::span<const uint8_t> bytes);
void append_run_record(std::vector<uint8_t>& out, const RunHead& run);
void append_file_record(std::vector<uint8_t>& out, uint32_t run, const FileHead& file);
void append_bytes_record(std::vector<uint8_t>& out, uint32_t run, const BytesHead& at, std::span<const uint8_t> old);
void append_end_record(std::vector<uint8_t>& out, uint32_t run, RunEnd how, uint32_t records);

// One whole record at the start of `bytes`: magic, length, both ends and
// CRC checked. The payload is the kind's fields.
struct RawRecord {
  RecordKind kind = RecordKind::Run;
  uint32_t run = 0;
  uint32_t length = 0;
  std::span<const uint8_t> payload;
};
// The record's length as its head gives it, if the head is one (magic, a
// length a record can have); the rest is checked by parse_record.
std::optional<uint32_t> record_length(std::span<const uint8_t> head);
std::optional<RawRecord> parse_record(std::span<const uint8_t> bytes);

// What the reader makes of the journal.
struct JournalBytes {
  uint8_t file = 0;
  int64_t offset = 0;
  uint32_t length = 0;
  uint32_t new_crc = 0;
  int64_t at = 0;  // where the old bytes lie in the journal
};

struct JournalRun {
  RunHead head;
  std::vector<FileHead> files;
  std::vector<JournalBytes> bytes;
  bool ended = false;
  RunEnd how = RunEnd::Ended;
  bool damaged = false;         // records of it are lost or do not agree: it cannot be undone
  int64_t start = 0, stop = 0;  // its bytes in the journal (records of other runs never lie between)
  uint32_t records = 0;

  const FileHead* file(uint8_t id) const;
};

struct JournalStretch {
  int64_t from = 0, to = 0;  // bytes that are no whole record
};

struct JournalContents {
  bool present = false;
  std::string refused;  // why the file is not read as a journal: a link, not ours ...; empty when read
  int64_t size = 0;
  int64_t whole_end = 0;         // the end of the last whole record: where the next one goes
  std::vector<JournalRun> runs;  // in journal order, oldest first
  std::vector<JournalStretch> damage;

  const JournalRun* run(uint32_t number) const;
};

// Reads the journal at path (a RunError only when it is there and cannot be
// read). A journal that is missing is not present; one that is a link, not a
// plain file or not a journal of ours is refused, and nothing of it is read.
JournalContents read_journal(const std::string& path);

// Where each run begins in the journal at path, oldest first, and the end of
// its records: the records' frames walked (magic, lengths at both ends)
// without their CRCs, which is all a writer needs to drop old runs. Where a
// frame does not hold, the whole journal is read as read_journal reads it.
struct RunStart {
  uint32_t number = 0;
  int64_t at = 0;
};
std::vector<RunStart> run_starts(const std::string& path, int64_t& whole_end);

// The old bytes of one region, from the journal at path.
std::vector<uint8_t> read_old_bytes(const std::string& path, const JournalBytes& b);

}  // namespace platform
