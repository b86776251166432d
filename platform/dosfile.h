// DOS file services on POSIX: files of fixed-size records in the current
// directory, read and written a whole record at a time, and the date and time
// stamp. Every failure raises RunError with its DOS code and the file's name.
#pragma once
#include <cstdint>
#include <ctime>
#include <optional>
#include <span>
#include <string>

namespace platform {

// The file's date and time: DOS's packed form, and the full times we set back.
struct FileStamp {
  uint32_t packed = 0;  // date << 16 | time, as DOS reports it
  timespec modified{};
  timespec accessed{};
};

enum class OpenMode {
  ReadWrite,     // an existing file
  ReadOnly,      // an existing file
  CreateNew,     // a file that does not exist yet; a name taken by anything, a link too, is refused
  ReadWriteOwn,  // an existing plain file of its own: a link at the name (symbolic, or a second
                 // hard link) is refused with access denied, never written through
};

class DosFile {
 public:
  DosFile() = default;
  DosFile(const DosFile&) = delete;
  DosFile& operator=(const DosFile&) = delete;
  DosFile(DosFile&& other) noexcept;
  DosFile& operator=(DosFile&& other) noexcept;
  ~DosFile();  // closes; a replacement not committed is removed

  bool is_open() const { return fd_ >= 0; }
  const std::string& name() const { return name_; }
  uint32_t record_size() const { return record_size_; }
  int fd() const { return fd_; }
  // The temporary file a replacement is written to; empty for other files.
  const std::string& temporary_name() const { return temp_name_; }

 private:
  friend DosFile open_dos_file(const std::string&, uint32_t, OpenMode);
  friend DosFile replace_file(const std::string&, uint32_t);
  friend void commit_file(DosFile&);
  friend void commit_files(std::span<DosFile>);
  friend void close_file(DosFile&);
  void release();
  int fd_ = -1;
  std::string name_;
  std::string temp_name_;
  uint32_t record_size_ = 1;
};

DosFile open_dos_file(const std::string& name, uint32_t record_size, OpenMode mode);
inline DosFile open_file(const std::string& name, uint32_t record_size) {
  return open_dos_file(name, record_size, OpenMode::ReadWrite);
}
inline DosFile open_file_read_only(const std::string& name, uint32_t record_size) {
  return open_dos_file(name, record_size, OpenMode::ReadOnly);
}
inline DosFile create_file(const std::string& name, uint32_t record_size) {
  return open_dos_file(name, record_size, OpenMode::CreateNew);
}
inline DosFile open_own_file(const std::string& name, uint32_t record_size) {
  return open_dos_file(name, record_size, OpenMode::ReadWriteOwn);
}

// A file made whole: written to a new temporary file in the same folder
// ("<name>.gvnew-<pid>-<n>"), which commit_file flushes and renames over the
// name, then flushes the folder. Until then the old file stays as it was; a
// replacement closed or dropped without the commit is removed. A link at the
// name is replaced, never written through; a folder, a pipe or a device
// there, or a file we may not write, is refused as the old create was. The
// new file keeps the old one's permissions. Errors name `name`.
DosFile replace_file(const std::string& name, uint32_t record_size);
void commit_file(DosFile& file);
// Several replacements made whole together, at the cost of one: the disk
// writes of all are started, all are flushed at once (a thread each, one
// wait for them all), then each is renamed over its name in the order
// given, and each folder is flushed once at the end: two waits. A
// failed flush renames none of them (the old files stay whole, the
// temporaries go); a failed rename leaves the files before it in place and
// removes the temporaries of the rest. Every file must be a replacement.
void commit_files(std::span<DosFile> files);
// Starts the disk writes of what the file holds so far, without waiting for
// them (a hint: nothing fails), so that a flush later has less to wait for.
void start_disk_writes(DosFile& file);
// The infix of the temporary files: a writer that starts removes those a
// killed run left behind.
constexpr const char* kTemporaryInfix = ".gvnew-";
// Removes the temporary files of every replacement not committed yet. For
// the handler of a signal that ends the program (Ctrl+C, SIGTERM, SIGHUP):
// async-signal-safe. The list it goes by changes only with those signals held.
void remove_temporaries_now();

void close_file(DosFile& file);

// What tells whether a file was written or replaced since it was last seen:
// its identity, size and change time (which, unlike the modification time
// that writers in place keep, no program can set back).
struct FileVersion {
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t size = 0;
  timespec changed{};
  bool operator==(const FileVersion& o) const {
    return device == o.device && inode == o.inode && size == o.size && changed.tv_sec == o.changed.tv_sec &&
           changed.tv_nsec == o.changed.tv_nsec;
  }
};
// The file's version now; nothing when it cannot be looked at.
std::optional<FileVersion> file_version(const std::string& name);

// Whether there is a file of that name: anything at it but "file not found"
// or "path not found" counts (a folder, a file we may not read or write).
// Looks, opens nothing: a program that only reads changes nothing by asking.
bool file_exists(const std::string& name);

// True when the name is a symbolic link or a file with more than one link:
// writing it would change a file under another name.
bool is_linked(const std::string& name);

// Record pos (from 0) of record_size bytes; a record past the end or cut short
// is a disk read error (100).
void read_record(DosFile& file, int64_t pos, void* buf);
// count whole records from pos in one read.
void read_records(DosFile& file, int64_t pos, int64_t count, void* buf);
// count1 + count2 whole records from pos in one read: the first count1 into
// buf1, the rest into buf2 (a range that wraps round a ring of buffers).
void read_records_into_two(DosFile& file, int64_t pos, int64_t count1, void* buf1, int64_t count2, void* buf2);
void write_record(DosFile& file, int64_t pos, const void* buf);
// count whole records from pos in one write. A failure names the record it
// fell in, as `unit` calls them: "QFHITEMS.dat: page 7: write failed (...)".
void write_records(DosFile& file, int64_t pos, int64_t count, const void* buf, const char* unit);
// Bytes, for text files and the like.
void write_bytes(DosFile& file, int64_t offset, const void* buf, size_t n);
// n bytes at offset; fewer there (the end of the file) is a disk read error.
void read_bytes(DosFile& file, int64_t offset, void* buf, size_t n);
// Cuts the file to n bytes.
void truncate_file(DosFile& file, int64_t n);

int64_t file_size(DosFile& file);     // bytes
int64_t record_count(DosFile& file);  // whole records

FileStamp get_stamp(DosFile& file);
void set_stamp(DosFile& file, const FileStamp& stamp);
void flush_file(DosFile& file);  // to the disk (fsync)
void flush_data(DosFile& file);  // the data only (fdatasync)
// The folder that holds `name` ("." for a plain name), to the disk.
void flush_folder_of(const std::string& name);

// The DOS code for an errno: 2, 3, 4, 5, 101 for a full disk; others give fallback.
int dos_code_for_errno(int err, int fallback);

// For tests: failures injected into the file services. The nth call (1: the
// next one) of the operation from now fails with err, and with and_after the
// calls after it too. Create counts CreateNew opens (temporary files too),
// Write each write, Flush each flush of a file or a folder, SetStamp each
// date set, Rename each commit's rename.
enum class FileOp { Create, Write, Flush, SetStamp, Rename };
void inject_failure(FileOp op, int nth, int err, bool and_after = false);
void clear_injected_failures();
// Calls of each operation since the last reset, for tests and benchmarks
// (how many flushes a save costs).
int64_t file_op_calls(FileOp op);
void reset_file_op_calls();

// For tests and benchmarks: the flushes to the disk asked for so far (of
// files and folders), and the waits for them, flushes made together (the
// files of commit_files) one wait.
struct FlushCount {
  int64_t flushes = 0;
  int64_t waits = 0;
};
FlushCount flush_count();
void reset_flush_count();

}  // namespace platform
