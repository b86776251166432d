/*
 * Turns runs, files, overwritten bytes and run ends into checksummed records, and turns a
 * journal's bytes back into runs. Writing goes through begin_record, the fields in order and
 * finish_record, all appending to a vector the caller owns and puts on disk. Reading slides a
 * Window over the file: record_at frames and checks one record, take_record adds it to the run
 * read last, and next_record finds the way on after damage. The order in which a record's fields
 * are appended is the order its reader takes them, so the two sides must change together.
 */
#include "platform/journal_format.h"

#include <zlib.h>

#include <sys/stat.h>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/dosfile.h"
#include "platform/le.h"
#include "platform/program.h"

namespace platform {

namespace {

constexpr char kHeaderMagic[8] = {'G', 'V', 'J', 'O', 'U', 'R', 'N', 'L'};
constexpr uint8_t kRecordMagic[4] = {'G', 'V', 'J', 'R'};
constexpr size_t kTextMax = 255;  // a text field: a length byte, then the bytes

// ---- writing ----

struct Out {
  std::vector<uint8_t>& v;
  // The span points into v, so the next grow may leave it dangling; use it at once.
  std::span<uint8_t> grow(size_t n) {
    v.resize(v.size() + n);
    return std::span<uint8_t>(v).subspan(v.size() - n);
  }
  void u8(uint8_t x) { put_u8(grow(1), 0, x); }
  void u32(uint32_t x) { put_u32(grow(4), 0, x); }
  void u64(uint64_t x) { put_u64(grow(8), 0, x); }
  void i64(int64_t x) { put_i64(grow(8), 0, x); }
  void time(const timespec& t) {
    i64(static_cast<int64_t>(t.tv_sec));
    u32(static_cast<uint32_t>(t.tv_nsec));
  }
  void text(const std::string& s) {
    // A longer text is cut so that its length still fits the one byte: 300 bytes are stored as the
    // length 255 and the first 255 bytes.
    const size_t n = std::min(s.size(), kTextMax);
    u8(static_cast<uint8_t>(n));
    bytes(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(s.data()), n));
  }
  void bytes(std::span<const uint8_t> b) {
    // b must not lie inside v, since growing v can move its storage before the copy. An empty b
    // may have a null data pointer, which memcpy must not be given.
    if (!b.empty()) std::memcpy(grow(b.size()).data(), b.data(), b.size());
  }
};

size_t begin_record(std::vector<uint8_t>& out, RecordKind kind, uint32_t run) {
  // Kept as an offset, not a pointer, because appending the fields can reallocate the vector.
  // finish_record needs it to find the head again.
  const size_t start = out.size();
  Out o{out};
  o.bytes(kRecordMagic);
  o.u32(0);  // the length, once it is known
  o.u32(run);
  o.u8(static_cast<uint8_t>(kind));
  o.u8(0);
  o.u8(0);
  o.u8(0);
  return start;
}

void finish_record(std::vector<uint8_t>& out, size_t start) {
  Out o{out};
  o.u32(0);
  o.u32(0);
  // The length counts the tail just added. An end record has 16 head bytes, 5 of fields and 8 of
  // tail: length 29, its CRC at 21 and the second length at 25.
  const auto length = static_cast<uint32_t>(out.size() - start);
  std::span<uint8_t> rec = std::span<uint8_t>(out).subspan(start);
  put_u32(rec, 4, length);
  // Comes after the length is put in the head, because the CRC covers the head too.
  put_u32(rec, length - 8, journal_crc(rec.first(length - 8)));
  put_u32(rec, length - 4, length);
}

// ---- reading ----

struct In {
  std::span<const uint8_t> b;
  size_t at = 0;
  // Once false it stays false: later reads give zeros and do not move on. A decoder can therefore
  // read all its fields unchecked and test once at the end.
  bool ok = true;
  bool take(size_t n) {
    if (!ok || !fits(b.size(), static_cast<int64_t>(at), static_cast<int64_t>(n))) return ok = false;
    at += n;
    return true;
  }
  uint8_t u8() { return take(1) ? get_u8(b, at - 1) : 0; }
  uint32_t u32() { return take(4) ? get_u32(b, at - 4) : 0; }
  uint64_t u64() { return take(8) ? get_u64(b, at - 8) : 0; }
  int64_t i64() { return take(8) ? get_i64(b, at - 8) : 0; }
  timespec time() {
    timespec t{};
    t.tv_sec = static_cast<time_t>(i64());
    const uint32_t ns = u32();
    // Nanoseconds of a full second or more make no valid timespec, so they fail the record like a
    // short read does.
    if (ns >= 1'000'000'000u) ok = false;
    t.tv_nsec = static_cast<long>(ns);
    return t;
  }
  std::string text() {
    const size_t n = u8();
    if (!take(n)) return {};
    return std::string(reinterpret_cast<const char*>(b.data() + at - n), n);
  }
  // Bytes left over fail as well, so a payload must have exactly the length its fields add up to.
  bool done() const { return ok && at == b.size(); }
};

std::optional<RunHead> decode_run(const RawRecord& r) {
  In in{r.payload};
  RunHead h;
  h.number = r.run;
  h.time = in.time();
  h.pid = in.u32();
  h.uid = in.u32();
  const uint8_t undo = in.u8();
  h.undo_from = in.u32();
  h.undo_to = in.u32();
  h.program = in.text();
  h.user = in.text();
  // The range is tested on the raw byte, before the cast, so that undo holds a named UndoKind.
  if (!in.done() || undo > static_cast<uint8_t>(UndoKind::Only)) return std::nullopt;
  h.undo = static_cast<UndoKind>(undo);
  return h;
}

std::optional<FileHead> decode_file(const RawRecord& r) {
  In in{r.payload};
  FileHead f;
  f.id = in.u8();
  f.device = in.u64();
  f.inode = in.u64();
  f.size = in.i64();
  f.modified = in.time();
  f.accessed = in.time();
  f.name = in.text();
  if (!in.done() || f.size < 0 || f.name.empty()) return std::nullopt;
  return f;
}

// The file id, offset and CRC that stand before the old bytes. The number of old bytes is not
// stored; it is what the payload has beyond these 13.
constexpr size_t kBytesFields = 1 + 8 + 4;
constexpr int64_t kMaxOffset = int64_t{1} << 48;

// The window of the journal the reader looks at: the file read in large
// pieces, so that neither a record nor a search for one reads it byte by byte.
struct Window {
  DosFile* file = nullptr;
  // Taken once when the file is opened; all bounds are tested against it.
  int64_t size = 0;
  int64_t from = 0;
  std::vector<uint8_t> bytes;
};
constexpr size_t kPiece = 4u << 20;

// Up to n bytes from `at` (fewer at the end of the file).
std::span<const uint8_t> bytes_at(Window& w, int64_t at, size_t n) {
  // `at` must not lie beyond the size, or the count would go negative before the cast; callers
  // test that first.
  const auto want = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(n), w.size - at));
  // Reads again only if the wanted bytes are not all held. Asking for 16 bytes at 100 in a 10 MiB
  // file loads 4 MiB from there, which serves later calls up to offset 4194404. A new read
  // replaces the buffer, so spans from earlier calls must no longer be used.
  if (at < w.from || at + static_cast<int64_t>(want) > w.from + static_cast<int64_t>(w.bytes.size())) {
    const auto piece = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(std::max(n, kPiece)), w.size - at));
    w.bytes.resize(piece);
    read_bytes(*w.file, at, w.bytes.data(), piece);
    w.from = at;
  }
  return std::span<const uint8_t>(w.bytes).subspan(static_cast<size_t>(at - w.from), want);
}

// The whole record at `at`, if there is one.
std::optional<RawRecord> record_at(Window& w, int64_t at) {
  if (w.size - at < static_cast<int64_t>(kRecordHeadSize + kRecordTailSize)) return std::nullopt;
  const std::optional<uint32_t> length = record_length(bytes_at(w, at, kRecordHeadSize));
  // A record cut off by the end of the file is turned down here, before its body is asked for.
  if (!length || *length > w.size - at) return std::nullopt;
  return parse_record(bytes_at(w, at, *length));
}

// The first whole record after a damaged byte at `from`; the file's size
// when none follows.
int64_t next_record(Window& w, int64_t from) {
  // Starting one byte on makes the result greater than `from`, so the caller's walk moves forward
  // even if the damaged record still has its magic.
  for (int64_t at = from + 1; at + static_cast<int64_t>(kRecordHeadSize) <= w.size;) {
    const std::span<const uint8_t> piece = bytes_at(w, at, kPiece);
    const auto* hit = static_cast<const uint8_t*>(::memmem(piece.data(), piece.size(), kRecordMagic, 4));
    if (!hit) {
      if (piece.size() < 4) break;
      // Steps back 3 bytes so that a magic lying across two pieces is found whole in the next one.
      at += static_cast<int64_t>(piece.size()) - 3;
      continue;
    }
    const int64_t found = at + (hit - piece.data());
    // The four magic bytes can also occur within old file data, so a hit counts only if a whole
    // record with a matching CRC stands there.
    if (record_at(w, found)) return found;
    at = found + 1;
  }
  return w.size;
}

void take_record(JournalContents& j, const RawRecord& r, int64_t at) {
  JournalRun* run = j.runs.empty() ? nullptr : &j.runs.back();
  if (r.kind == RecordKind::Run) {
    const std::optional<RunHead> head = decode_run(r);
    JournalRun next;
    next.start = at;
    next.stop = at + r.length;
    // The run record counts itself, as the end record's count expects.
    next.records = 1;
    if (head) next.head = *head;
    else next.damaged = true, next.head.number = r.run;
    j.runs.push_back(std::move(next));
    return;
  }
  // A record of a run whose run record is not the last one read: its run
  // record was lost, and with it what the record belongs to.
  if (!run || run->head.number != r.run || run->ended) return;
  run->stop = at + r.length;
  ++run->records;
  switch (r.kind) {
    case RecordKind::File: {
      // A second file record with the same id would make it unclear which file a bytes record
      // means, so it damages the run.
      const std::optional<FileHead> f = decode_file(r);
      if (!f || run->file(f->id)) run->damaged = true;
      else run->files.push_back(*f);
      break;
    }
    case RecordKind::Bytes: {
      In in{r.payload};
      JournalBytes b;
      b.file = in.u8();
      b.offset = in.i64();
      b.new_crc = in.u32();
      // The min keeps a payload shorter than 13 bytes from wrapping the subtraction. A payload of
      // 17 leaves 4 old bytes.
      b.length = static_cast<uint32_t>(r.payload.size() - std::min(r.payload.size(), kBytesFields));
      // Only the place is kept, not the bytes: in a record at 100 they begin at 100 + 16 + 13 =
      // 129. read_old_bytes fetches them when wanted.
      b.at = at + static_cast<int64_t>(kRecordHeadSize + kBytesFields);
      // An offset no file of a world reaches is damage (and would overflow).
      if (!in.ok || b.offset < 0 || b.offset > kMaxOffset || !run->file(b.file)) run->damaged = true;
      else run->bytes.push_back(b);
      break;
    }
    case RecordKind::End: {
      In in{r.payload};
      const uint8_t how = in.u8();
      const uint32_t records = in.u32();
      // The end counts the records before it: one lost in between shows.
      if (!in.done() || how > static_cast<uint8_t>(RunEnd::ClosedByNext) || records + 1 != run->records)
        run->damaged = true;
      run->ended = true;
      // A value out of range has damaged the run above; it is still brought down to 1 so that the
      // cast gives a named RunEnd.
      run->how = static_cast<RunEnd>(std::min<uint8_t>(how, 1));
      break;
    }
    case RecordKind::Run: break;
  }
}

}  // namespace

uint32_t journal_crc(std::span<const uint8_t> bytes) {
  uLong crc = crc32(0L, Z_NULL, 0);
  size_t done = 0;
  while (done < bytes.size()) {
    // zlib takes the length as a uInt, which can be narrower than size_t, so long input goes in
    // pieces of at most 1 GiB, each continuing the CRC of the last.
    const auto n = static_cast<uInt>(std::min<size_t>(bytes.size() - done, 1u << 30));
    crc = crc32(crc, bytes.data() + done, n);
    done += n;
  }
  return static_cast<uint32_t>(crc);
}

void append_journal_header(std::vector<uint8_t>& out) {
  Out o{out};
  o.bytes(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(kHeaderMagic), sizeof kHeaderMagic));
  o.u32(kJournalVersion);
  o.u32(0);
}

bool is_journal_header(std::span<const uint8_t> bytes) {
  return bytes.size() >= kJournalHeaderSize && std::memcmp(bytes.data(), kHeaderMagic, sizeof kHeaderMagic) == 0 &&
         get_u32(bytes, 8) == kJournalVersion;
}

void append_run_record(std::vector<uint8_t>& out, const RunHead& run) {
  const size_t start = begin_record(out, RecordKind::Run, run.number);
  Out o{out};
  o.time(run.time);
  o.u32(run.pid);
  o.u32(run.uid);
  o.u8(static_cast<uint8_t>(run.undo));
  o.u32(run.undo_from);
  o.u32(run.undo_to);
  o.text(run.program);
  o.text(run.user);
  finish_record(out, start);
}

void append_file_record(std::vector<uint8_t>& out, uint32_t run, const FileHead& file) {
  const size_t start = begin_record(out, RecordKind::File, run);
  Out o{out};
  o.u8(file.id);
  o.u64(file.device);
  o.u64(file.inode);
  o.i64(file.size);
  o.time(file.modified);
  o.time(file.accessed);
  o.text(file.name);
  finish_record(out, start);
}

// Head, fields and tail take 37 bytes, so `old` may hold at most kMaxRecordSize - 37. The size is
// not tested here, and record_length turns a longer record down when it is read.
void append_bytes_record(std::vector<uint8_t>& out, uint32_t run, const BytesHead& at, std::span<const uint8_t> old) {
  const size_t start = begin_record(out, RecordKind::Bytes, run);
  Out o{out};
  o.u8(at.file);
  o.i64(at.offset);
  o.u32(at.new_crc);
  o.bytes(old);
  finish_record(out, start);
}

// `records` counts the run's records before this one, its run record included.
void append_end_record(std::vector<uint8_t>& out, uint32_t run, RunEnd how, uint32_t records) {
  const size_t start = begin_record(out, RecordKind::End, run);
  Out o{out};
  o.u8(static_cast<uint8_t>(how));
  o.u32(records);
  finish_record(out, start);
}

std::optional<uint32_t> record_length(std::span<const uint8_t> head) {
  if (head.size() < kRecordHeadSize || std::memcmp(head.data(), kRecordMagic, 4) != 0) return std::nullopt;
  const uint32_t length = get_u32(head, 4);
  // The lower bound, 24, is a record without fields. It keeps the subtractions in parse_record
  // from wrapping.
  if (length < kRecordHeadSize + kRecordTailSize || length > kMaxRecordSize) return std::nullopt;
  return length;
}

std::optional<RawRecord> parse_record(std::span<const uint8_t> bytes) {
  const std::optional<uint32_t> length = record_length(bytes);
  if (!length || *length > bytes.size()) return std::nullopt;
  const std::span<const uint8_t> rec = bytes.first(*length);
  if (get_u32(rec, *length - 4) != *length || get_u32(rec, *length - 8) != journal_crc(rec.first(*length - 8)))
    return std::nullopt;
  const uint8_t kind = get_u8(rec, 12);
  // The kind must be one of the four before it is cast, and the three bytes after it must be zero.
  if (kind < 1 || kind > 4 || get_u8(rec, 13) || get_u8(rec, 14) || get_u8(rec, 15)) return std::nullopt;
  RawRecord r;
  r.kind = static_cast<RecordKind>(kind);
  r.run = get_u32(rec, 8);
  r.length = *length;
  // The payload is a view into `bytes`, not a copy, and is valid only as long as they are.
  r.payload = rec.subspan(kRecordHeadSize, *length - kRecordHeadSize - kRecordTailSize);
  return r;
}

// Null when the run has no such file. The pointer is good until `files` changes.
const FileHead* JournalRun::file(uint8_t id) const {
  for (const FileHead& f : files)
    if (f.id == id) return &f;
  return nullptr;
}

const JournalRun* JournalContents::run(uint32_t number) const {
  for (const JournalRun& r : runs)
    if (r.head.number == number) return &r;
  return nullptr;
}

JournalContents read_journal(const std::string& path) {
  JournalContents j;
  struct stat st {};
  // lstat looks at the name itself, so a symbolic link is seen as one instead of being followed.
  if (::lstat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return j;
    run_error(dos_code_for_errno(errno, dos::kDiskRead), path + ": cannot read (" + std::strerror(errno) + ")");
  }
  j.present = true;
  if (S_ISLNK(st.st_mode)) return j.refused = "a symbolic link, not the journal itself", j;
  if (!S_ISREG(st.st_mode)) return j.refused = "not a plain file", j;
  if (st.st_nlink > 1) return j.refused = "a file with more than one link", j;
  DosFile f = open_file_read_only(path, 1);
  Window w;
  w.file = &f;
  w.size = file_size(f);
  j.size = w.size;
  if (!is_journal_header(bytes_at(w, 0, kJournalHeaderSize))) return j.refused = "not a journal of these tools", j;
  j.whole_end = static_cast<int64_t>(kJournalHeaderSize);
  for (int64_t at = j.whole_end; at < w.size;) {
    if (const std::optional<RawRecord> r = record_at(w, at)) {
      // Must be done before the window is read again, since the record's payload points into it.
      take_record(j, *r, at);
      at += r->length;
      // Moves only past whole records. With a 29-byte record after the header and 5 stray bytes
      // behind it, this stays at 45 while the size is 50.
      j.whole_end = at;
      continue;
    }
    const int64_t next = next_record(w, at);
    j.damage.push_back({at, next});
    // A stretch between records of one run takes some of them with it; one
    // that ends the journal is a record cut short, which no write followed
    // (a run writes its files only once its records are on the disk).
    if (next < w.size && !j.runs.empty() && !j.runs.back().ended) j.runs.back().damaged = true;
    at = next;
  }
  close_file(f);
  return j;
}

std::vector<RunStart> run_starts(const std::string& path, int64_t& whole_end) {
  std::vector<RunStart> starts;
  {
    DosFile f = open_file_read_only(path, 1);
    Window w;
    w.file = &f;
    w.size = file_size(f);
    bool framed = is_journal_header(bytes_at(w, 0, kJournalHeaderSize));
    int64_t at = static_cast<int64_t>(kJournalHeaderSize);
    while (framed && at < w.size) {
      const std::span<const uint8_t> head = bytes_at(w, at, kRecordHeadSize);
      const std::optional<uint32_t> length = record_length(head);
      if (!length || *length > w.size - at || get_u32(bytes_at(w, at + *length - 4, 4), 0) != *length) {
        framed = false;
        break;
      }
      if (get_u8(head, 12) == static_cast<uint8_t>(RecordKind::Run)) starts.push_back({get_u32(head, 8), at});
      at += *length;
    }
    if (framed) {
      // Each step was held within the size, so a walk that got here ended exactly at the end of
      // the file.
      whole_end = at;
      return starts;
    }
  }
  const JournalContents j = read_journal(path);
  // Drops the starts gathered before the frame that failed, which would otherwise be listed twice.
  starts.clear();
  // For a file that read_journal refuses there are no runs, and whole_end becomes 0.
  for (const JournalRun& r : j.runs) starts.push_back({r.head.number, r.start});
  whole_end = j.whole_end;
  return starts;
}

// Reads by position and checks no CRC again, so b must come from a reading of this same journal,
// and the journal must not have been rewritten since: dropping old runs moves the records.
std::vector<uint8_t> read_old_bytes(const std::string& path, const JournalBytes& b) {
  DosFile f = open_file_read_only(path, 1);
  std::vector<uint8_t> bytes(b.length);
  read_bytes(f, b.at, bytes.data(), bytes.size());
  close_file(f);
  return bytes;
}

}  // namespace platform
