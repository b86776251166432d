#include "platform/journal.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <set>
#include <vector>

#include "platform/le.h"
#include "platform/program.h"
#include "platform/world_files.h"

namespace platform {

namespace {

constexpr int64_t kMinimumLimit = int64_t{1} << 20;
// A rewrite's old bytes are read this many at most at a time (neighbouring
// regions together), and its records written in pieces of this size.
constexpr int64_t kReadPiece = int64_t{1} << 20;
constexpr size_t kWritePiece = size_t{4} << 20;
// A bytes record beside its old bytes: head, file, offset, CRC, tail.
constexpr size_t kBytesRecordOverhead = kRecordHeadSize + 1 + 8 + 4 + kRecordTailSize;
constexpr int64_t kTimesTheUpdateFile = 4;

// The journal as this program holds it open, and the run under way.
struct State {
  std::string folder;  // of the journal open ("." for the current one)
  DosFile journal;
  int64_t end = 0;        // where the next record goes
  uint32_t last_run = 0;  // the number of the last run in the journal
  bool explicit_run = false;
  RunInfo info;
  uint32_t run = 0;      // the run under way, once its run record is written
  uint32_t records = 0;  // its records so far
  struct File {
    uint64_t device = 0, inode = 0;
    uint8_t id = 0;
  };
  std::vector<File> files;  // of the run under way
  std::optional<int64_t> limit_for_tests;
  std::set<std::string> told;  // folders where the journal could not be used, told once
  bool unflushed = false;      // records written that no flush has reached yet
};

State g;

std::string folder_of(const std::string& name) {
  const size_t slash = name.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : name.substr(0, slash);
}

std::string base_name(const std::string& name) {
  const size_t slash = name.find_last_of('/');
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

std::string journal_path(const std::string& folder) { return world_file(folder, kJournalFile); }

std::string user_name() {
  std::vector<char> buf(16384);
  passwd pw{};
  passwd* found = nullptr;
  if (::getpwuid_r(::geteuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_name)
    return found->pw_name;
  return std::to_string(::geteuid());
}

// GV_JOURNAL_SIZE: "0", a number of bytes, or one with K, M or G; nullopt
// when unset, empty or not such a size (told).
std::optional<int64_t> limit_from_variable() {
  const char* text = std::getenv(kJournalSizeVariable);
  if (!text || !*text) return std::nullopt;
  char* end = nullptr;
  errno = 0;
  const long long n = std::strtoll(text, &end, 10);
  int shift = 0;
  if (end && (*end == 'K' || *end == 'k')) shift = 10, ++end;
  else if (end && (*end == 'M' || *end == 'm')) shift = 20, ++end;
  else if (end && (*end == 'G' || *end == 'g')) shift = 30, ++end;
  if (errno || end == text || *end || n < 0 || n > (int64_t{1} << 50)) {
    static bool told = false;
    if (!told)
      note(std::string(kJournalSizeVariable) + "=" + text +
           " is not a size (bytes, or with K, M or G): the default is kept");
    told = true;
    return std::nullopt;
  }
  return static_cast<int64_t>(n) << shift;
}

void close_journal() {
  // Records written without their flush are flushed before the journal goes.
  if (g.unflushed && g.journal.is_open()) {
    try {
      flush_data(g.journal);
    } catch (const RunError& e) {
      note(e.what);
    }
  }
  g.unflushed = false;
  if (g.journal.is_open()) close_file(g.journal);
  g.folder.clear();
  g.end = 0;
  g.last_run = 0;
}

void tell_unusable(const std::string& folder, const std::string& why) {
  if (g.told.insert(folder).second)
    note(journal_path(folder) + ": " + why + "; saves are not journaled (gvhistory cannot undo them)");
}

// Makes a new journal, its header alone, with the update file's permissions:
// whoever may change the world may add to its journal.
void create_journal(const std::string& path, const std::string& folder) {
  DosFile f = replace_file(path, 1);
  struct stat st {};
  if (::stat(world_file(folder, kUpdateFile).c_str(), &st) == 0) ::fchmod(f.fd(), st.st_mode & 0666);
  std::vector<uint8_t> header;
  append_journal_header(header);
  write_bytes(f, 0, header.data(), header.size());
  commit_file(f);
}

// The last record of the journal, read from its end; nullopt when the end is
// no whole record.
std::optional<RawRecord> last_record(DosFile& f, int64_t size, std::vector<uint8_t>& buf) {
  if (size < static_cast<int64_t>(kJournalHeaderSize + kRecordHeadSize + kRecordTailSize)) return std::nullopt;
  uint8_t tail[4];
  read_bytes(f, size - 4, tail, 4);
  const uint32_t length = get_u32(tail, 0);
  if (length < kRecordHeadSize + kRecordTailSize || length > kMaxRecordSize ||
      length > size - static_cast<int64_t>(kJournalHeaderSize))
    return std::nullopt;
  buf.resize(length);
  read_bytes(f, size - length, buf.data(), length);
  return parse_record(buf);
}

// Opens the journal of the folder for appending, its end known (made first
// when `make` is set and there is none). A RunError when it cannot be opened
// or made; false when it is there but no journal of ours (told once).
bool open_journal(const std::string& folder, bool make) {
  const std::string path = journal_path(folder);
  if (g.journal.is_open() && g.folder == folder) {
    // Still the file at the name (not removed or replaced meanwhile)?
    struct stat held {
    }, named{};
    if (::fstat(g.journal.fd(), &held) == 0 && ::lstat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
        held.st_ino == named.st_ino)
      return true;
  }
  close_journal();
  try {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
      if (errno != ENOENT) run_error(dos_code_for_errno(errno, dos::kDiskRead), path + ": cannot look at it");
      if (!make) return false;
      create_journal(path, folder);
    }
    g.journal = open_own_file(path, 1);
    const int64_t size = file_size(g.journal);
    std::vector<uint8_t> buf(kJournalHeaderSize);
    if (size < static_cast<int64_t>(kJournalHeaderSize) ||
        (read_bytes(g.journal, 0, buf.data(), kJournalHeaderSize), !is_journal_header(buf))) {
      close_file(g.journal);
      tell_unusable(folder, "not a journal of these tools, left as it is");
      return false;
    }
    g.end = size;
    if (const std::optional<RawRecord> last = last_record(g.journal, size, buf)) {
      g.last_run = last->run;
    } else if (size > static_cast<int64_t>(kJournalHeaderSize)) {
      // The end is no whole record: a run killed while it wrote its records
      // (no write of a world file followed them). What follows the last
      // whole record is cut off, so that the next record is read after it.
      const JournalContents j = read_journal(path);
      g.last_run = 0;
      for (const JournalRun& r : j.runs) g.last_run = std::max(g.last_run, r.head.number);
      truncate_file(g.journal, j.whole_end);
      note(path + ": " + std::to_string(size - j.whole_end) + " bytes after byte " + std::to_string(j.whole_end) +
           " were no whole record (a run cut short?) and are cut off");
      g.end = j.whole_end;
    }
    g.folder = folder;
    return true;
  } catch (const RunError&) {
    close_journal();
    throw;
  }
}

// Whether the rewrites of files in the folder go to its journal: it is
// there and ours, or it is not there and the folder takes new files (it is
// made with the first record). Told once where it cannot be used.
bool journal_usable(const std::string& folder) {
  if (g.journal.is_open() && g.folder == folder) return true;
  const std::string path = journal_path(folder);
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 && errno == ENOENT) {
    if (::access(folder.c_str(), W_OK | X_OK) == 0) return true;
    tell_unusable(folder, std::string("cannot be made (") + std::strerror(errno) + ")");
    return false;
  }
  try {
    return open_journal(folder, false);
  } catch (const RunError& e) {
    tell_unusable(folder, e.what);
    return false;
  }
}

void append(const std::vector<uint8_t>& records, bool flush) {
  try {
    write_bytes(g.journal, g.end, records.data(), records.size());
    if (flush) flush_data(g.journal);
  } catch (const RunError&) {
    // A record cut short would stand before the next one: cut it off.
    try {
      truncate_file(g.journal, g.end);
    } catch (const RunError&) {
    }
    throw;
  }
  g.end += static_cast<int64_t>(records.size());
}

// Drops the oldest whole runs (never the one under way) until the journal
// and `adding` take at most half the bound: the journal is written anew
// beside the old one and renamed over it.
void keep_within_limit(int64_t adding) {
  const int64_t limit = journal_limit(g.folder);
  if (limit <= 0 || g.end + adding <= limit) return;
  const std::string path = journal_path(g.folder);
  int64_t whole_end = 0;
  const std::vector<RunStart> runs = run_starts(path, whole_end);
  int64_t cut = whole_end;  // nothing kept but the run under way
  for (auto r = runs.rbegin(); r != runs.rend(); ++r) {
    const bool current = g.run != 0 && r->number == g.run;
    if (!current && whole_end - r->at + adding > limit / 2) break;
    cut = r->at;
  }
  if (cut <= static_cast<int64_t>(kJournalHeaderSize)) return;  // nothing to drop
  DosFile out = replace_file(path, 1);
  struct stat st {};
  if (::fstat(g.journal.fd(), &st) == 0) ::fchmod(out.fd(), st.st_mode & 07777);
  std::vector<uint8_t> bytes;
  append_journal_header(bytes);
  write_bytes(out, 0, bytes.data(), bytes.size());
  // The runs kept, copied by the kernel where it can, else through a buffer.
  int64_t to = static_cast<int64_t>(kJournalHeaderSize);
  loff_t from_at = cut, to_at = to;
  while (from_at < whole_end) {
    const ssize_t n =
        ::copy_file_range(g.journal.fd(), &from_at, out.fd(), &to_at, static_cast<size_t>(whole_end - from_at), 0);
    if (n <= 0) break;
  }
  to = to_at;
  for (int64_t at = from_at; at < whole_end;) {
    const int64_t n = std::min<int64_t>(whole_end - at, 4 << 20);
    bytes.resize(static_cast<size_t>(n));
    read_bytes(g.journal, at, bytes.data(), bytes.size());
    write_bytes(out, to, bytes.data(), bytes.size());
    at += n;
    to += n;
  }
  commit_file(out);
  close_file(g.journal);
  g.journal = open_own_file(path, 1);
  g.end = to;
}

std::vector<uint8_t> run_record() {
  RunHead h;
  h.number = g.last_run + 1;
  ::clock_gettime(CLOCK_REALTIME, &h.time);
  h.pid = static_cast<uint32_t>(::getpid());
  h.uid = static_cast<uint32_t>(::geteuid());
  h.undo = g.info.undo;
  h.undo_from = g.info.undo_from;
  h.undo_to = g.info.undo_to;
  h.program = program_name();
  h.user = user_name();
  std::vector<uint8_t> out;
  append_run_record(out, h);
  return out;
}

void write_end(uint32_t run, RunEnd how, uint32_t records) {
  std::vector<uint8_t> out;
  append_end_record(out, run, how, records);
  // Not flushed: lost in a crash, the next writer sets the dates back from
  // the run once more, which leaves them as they are.
  append(out, false);
}

// The date and the flush at the end of a journaled rewrite: the date set
// back, then one flush for the data and the date together. A date that
// cannot be set back is told; the first flush that fails is returned.
struct Finish {
  std::string told;
  std::optional<RunError> flush_failed;
};

// A file read for its old bytes and not written: its access time back, as
// the rewrite found it (no flush: an access time lost in a crash is one more
// read).
void set_back_access(DosFile& file, const KeptRewrite& w) {
  if (!w.read) return;
  try {
    set_stamp(file, w.stamp);
  } catch (const RunError&) {
  }
}

Finish finish_journaled(DosFile& file, const KeptRewrite& w) {
  Finish f;
  try {
    set_stamp(file, w.stamp);
  } catch (const RunError& e) {
    note(e.what);
    f.told = e.what;
  }
  try {
    flush_file(file);
  } catch (const RunError& e) {
    f.flush_failed = e;
  }
  return f;
}

}  // namespace

bool is_rewritten_in_place(std::string_view name) {
  for (const char* f : kRewrittenInPlace)
    if (name == f) return true;
  return false;
}

int64_t journal_limit(const std::string& folder) {
  if (g.limit_for_tests) return *g.limit_for_tests;
  if (const std::optional<int64_t> set = limit_from_variable()) return *set;
  struct stat st {};
  const int64_t update = ::stat(world_file(folder, kUpdateFile).c_str(), &st) == 0 ? st.st_size : 0;
  return std::max(kMinimumLimit, kTimesTheUpdateFile * update);
}

void set_journal_limit(std::optional<int64_t> bytes) { g.limit_for_tests = bytes; }

void reset_journal() {
  close_journal();
  g.explicit_run = false;
  g.info = {};
  g.run = 0;
  g.records = 0;
  g.files.clear();
  g.told.clear();
}

KeptRewrite begin_rewrite(DosFile& file) {
  KeptRewrite w;
  const std::string folder = folder_of(file.name());
  const bool journal = is_rewritten_in_place(base_name(file.name())) && journal_limit(folder) > 0 &&
                       (g.run == 0 || g.folder == folder) && journal_usable(folder);
  if (!journal) {
    w.intent = begin_in_place(file);
    w.stamp = w.intent.stamp;
    return w;
  }
  w.stamp = get_stamp(file);
  w.journaled = true;
  if (!g.explicit_run && g.run == 0) w.own_run = true;
  return w;
}

void before_overwrite(KeptRewrite& w, DosFile& file, std::span<Overwrite> regions, bool flush) {
  if (!w.journaled || regions.empty()) return;
  const std::string folder = folder_of(file.name());
  const uint32_t run = g.run ? g.run : g.last_run + 1;
  uint32_t added = 0;
  std::optional<State::File> new_file;
  uint8_t id = 0;
  std::vector<uint8_t> piece;  // records not yet written
  int64_t written = 0;         // of this call's records, from g.end on
  bool started = false;

  // The run's and the file's records, before the first bytes record: the
  // journal made or opened, kept within its bound for all that may follow.
  const auto start = [&] {
    started = true;
    if (!open_journal(folder, true))
      run_error(dos::kDiskWrite, journal_path(folder) + ": not a journal of these tools; nothing written");
    struct stat st {};
    if (::fstat(file.fd(), &st) != 0) run_error(dos::kDiskRead, file.name() + ": cannot read the date and time");
    if (g.run == 0) {
      piece = run_record();
      ++added;
    }
    const auto known = std::find_if(g.files.begin(), g.files.end(), [&](const State::File& f) {
      return f.device == static_cast<uint64_t>(st.st_dev) && f.inode == static_cast<uint64_t>(st.st_ino);
    });
    if (known != g.files.end()) {
      id = known->id;
    } else {
      if (g.files.size() > 255) run_error(dos::kDiskWrite, journal_path(folder) + ": a run of more than 256 files");
      id = static_cast<uint8_t>(g.files.size());
      FileHead h;
      h.id = id;
      h.name = base_name(file.name());
      h.device = static_cast<uint64_t>(st.st_dev);
      h.inode = static_cast<uint64_t>(st.st_ino);
      h.size = static_cast<int64_t>(st.st_size);
      h.modified = w.stamp.modified;
      h.accessed = w.stamp.accessed;
      append_file_record(piece, run, h);
      ++added;
      new_file = State::File{h.device, h.inode, id};
    }
    int64_t most = static_cast<int64_t>(piece.size());
    for (const Overwrite& r : regions) most += static_cast<int64_t>(r.bytes.size() + kBytesRecordOverhead);
    keep_within_limit(most);
  };
  const auto put_piece = [&] {
    write_bytes(g.journal, g.end + written, piece.data(), piece.size());
    written += static_cast<int64_t>(piece.size());
    piece.clear();
  };

  try {
    std::vector<uint8_t> old;
    for (size_t i = 0; i < regions.size();) {
      // The old bytes of neighbouring regions in one read.
      size_t n = i + 1;
      int64_t end = regions[i].offset + static_cast<int64_t>(regions[i].bytes.size());
      while (n < regions.size() && regions[n].offset == end && end - regions[i].offset < kReadPiece)
        end += static_cast<int64_t>(regions[n++].bytes.size());
      old.resize(static_cast<size_t>(end - regions[i].offset));
      w.read = true;
      read_bytes(file, regions[i].offset, old.data(), old.size());
      for (size_t at = 0; i < n; ++i) {
        Overwrite& r = regions[i];
        const std::span<const uint8_t> was = std::span<const uint8_t>(old).subspan(at, r.bytes.size());
        at += r.bytes.size();
        // Bytes written over the same bytes need no way back.
        r.unchanged = std::equal(was.begin(), was.end(), r.bytes.begin(), r.bytes.end());
        if (r.unchanged) continue;
        if (!started) start();
        append_bytes_record(piece, run, BytesHead{id, r.offset, journal_crc(r.bytes)}, was);
        ++added;
        if (piece.size() >= kWritePiece) put_piece();
      }
    }
    if (!started) return;
    put_piece();
    if (flush) {
      flush_data(g.journal);
      g.unflushed = false;
    } else {
      g.unflushed = true;
    }
  } catch (const RunError&) {
    // Records cut short would stand before the next ones: cut them off.
    if (written > 0) {
      try {
        truncate_file(g.journal, g.end);
      } catch (const RunError&) {
      }
    }
    throw;
  }
  g.end += written;
  g.run = run;
  g.last_run = std::max(g.last_run, run);
  g.records += added;
  if (new_file) g.files.push_back(*new_file);
  w.written = true;
}

void flush_journal() {
  if (!g.unflushed || !g.journal.is_open()) return;
  flush_data(g.journal);
  g.unflushed = false;
}

std::string end_rewrite(DosFile& file, KeptRewrite& w) {
  if (!w.journaled) return end_in_place(file, w.intent);
  // Nothing written: the file is as it was, its date too.
  if (!w.written) set_back_access(file, w);
  const Finish f = w.written ? finish_journaled(file, w) : Finish{};
  if (w.own_run) end_journal_run();
  // The data may not be on the disk (a failed flush may drop its pages): an
  // error, as without the journal, which has the old bytes all the same.
  if (f.flush_failed) run_error(f.flush_failed->code, not_on_disk(file, *f.flush_failed));
  return f.told;
}

void end_failed_rewrite(DosFile& file, KeptRewrite& w) {
  if (!w.journaled) return end_failed_in_place(file, w.intent);
  struct stat st {};
  const bool dated = w.written && (::fstat(file.fd(), &st) != 0 || st.st_mtim.tv_sec != w.stamp.modified.tv_sec ||
                                   st.st_mtim.tv_nsec != w.stamp.modified.tv_nsec);
  if (dated) {
    const Finish f = finish_journaled(file, w);
    if (f.flush_failed) note(not_on_disk(file, *f.flush_failed));
  } else {
    set_back_access(file, w);
  }
  if (w.own_run) end_journal_run();
}

void begin_journal_run(const RunInfo& info) {
  g.explicit_run = true;
  g.info = info;
  g.run = 0;
  g.records = 0;
  g.files.clear();
}

uint32_t end_journal_run() {
  const uint32_t run = g.run;
  if (run != 0 && g.journal.is_open()) {
    try {
      write_end(run, RunEnd::Ended, g.records);
    } catch (const RunError& e) {
      note(e.what + "; the next writer takes run " + std::to_string(run) + " for one that did not end");
    }
  }
  g.explicit_run = false;
  g.info = {};
  g.run = 0;
  g.records = 0;
  g.files.clear();
  return run;
}

uint32_t journal_run_number() { return g.run; }

int recover_journal(const std::string& folder_in) {
  const std::string folder = folder_in.empty() ? "." : folder_in;
  const std::string path = journal_path(folder);
  struct stat lst {};
  if (::lstat(path.c_str(), &lst) != 0) return 0;
  if (journal_limit(folder) <= 0 || !journal_usable(folder)) return 0;
  std::vector<uint8_t> buf;
  const std::optional<RawRecord> last = last_record(g.journal, g.end, buf);
  if (!last || last->kind == RecordKind::End) return 0;

  // The last run did not end: its records up to the cut are whole, and its
  // writes went no further than its records reach.
  const JournalContents j = read_journal(path);
  if (j.runs.empty() || j.runs.back().ended) return 0;
  const JournalRun& run = j.runs.back();
  int restored = 0;
  for (const FileHead& f : run.files) {
    if (!is_rewritten_in_place(f.name)) continue;
    const std::string name = world_file(folder, f.name);
    // What the name leads to (a symbolic link is written through, as the
    // writers do), and only the very file the run rewrote.
    const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<uint64_t>(st.st_dev) != f.device ||
        static_cast<uint64_t>(st.st_ino) != f.inode) {
      note(name + ": replaced since run " + std::to_string(run.head.number) + " (" + run.head.program +
           ") was cut short; its date is left as it is");
    } else if (st.st_mtim.tv_sec != f.modified.tv_sec || st.st_mtim.tv_nsec != f.modified.tv_nsec) {
      const timespec times[2] = {f.accessed, f.modified};
      if (::futimens(fd, times) != 0) {
        note(name + ": cannot set back the date and time that run " + std::to_string(run.head.number) +
             " of the journal records (" + std::strerror(errno) + ")");
      } else {
        ::fsync(fd);
        ++restored;
        note(name + ": date and time set back, as run " + std::to_string(run.head.number) + " (" + run.head.program +
             ", process " + std::to_string(run.head.pid) + ") recorded it before it was cut short");
      }
    }
    if (fd >= 0) ::close(fd);
  }
  try {
    write_end(run.head.number, RunEnd::ClosedByNext, run.records);
  } catch (const RunError& e) {
    note(e.what);
  }
  return restored;
}

}  // namespace platform
