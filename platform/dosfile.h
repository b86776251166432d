// DOS file services on POSIX: files of fixed-size records in the current
// directory, read and written a whole record at a time, and the date and time
// stamp. Every failure raises RunError with its DOS code and the file's name.
#pragma once
#include <cstdint>
#include <ctime>
#include <string>

namespace platform {

// The file's date and time: DOS's packed form, and the full times we set back.
struct FileStamp {
  uint32_t packed = 0;  // date << 16 | time, as DOS reports it
  timespec modified{};
  timespec accessed{};
};

class DosFile {
 public:
  DosFile() = default;
  DosFile(const DosFile&) = delete;
  DosFile& operator=(const DosFile&) = delete;
  DosFile(DosFile&& other) noexcept;
  DosFile& operator=(DosFile&& other) noexcept;
  ~DosFile();

  bool is_open() const { return fd_ >= 0; }
  const std::string& name() const { return name_; }
  uint32_t record_size() const { return record_size_; }
  int fd() const { return fd_; }

 private:
  friend DosFile open_file(const std::string&, uint32_t);
  friend DosFile open_file_read_only(const std::string&, uint32_t);
  friend DosFile create_file(const std::string&, uint32_t);
  friend void close_file(DosFile&);
  int fd_ = -1;
  std::string name_;
  uint32_t record_size_ = 1;
};

DosFile open_file(const std::string& name, uint32_t record_size);            // existing, read and write
DosFile open_file_read_only(const std::string& name, uint32_t record_size);  // existing, read only
DosFile create_file(const std::string& name, uint32_t record_size);          // create or replace
void close_file(DosFile& file);

// Record pos (from 0) of record_size bytes; a record past the end or cut short
// is a disk read error (100).
void read_record(DosFile& file, int64_t pos, void* buf);
// count whole records from pos in one read.
void read_records(DosFile& file, int64_t pos, int64_t count, void* buf);
// count1 + count2 whole records from pos in one read: the first count1 into
// buf1, the rest into buf2 (a range that wraps round a ring of buffers).
void read_records_into_two(DosFile& file, int64_t pos, int64_t count1, void* buf1, int64_t count2, void* buf2);
void write_record(DosFile& file, int64_t pos, const void* buf);
// Bytes, for text files and the like.
void write_bytes(DosFile& file, int64_t offset, const void* buf, size_t n);

int64_t file_size(DosFile& file);     // bytes
int64_t record_count(DosFile& file);  // whole records

FileStamp get_stamp(DosFile& file);
void set_stamp(DosFile& file, const FileStamp& stamp);
void flush_file(DosFile& file);  // to the disk (fsync)
void flush_data(DosFile& file);  // the data only (fdatasync)

// The DOS code for an errno from open: 2, 3, 4, 5; others give fallback.
int dos_code_for_errno(int err, int fallback);

}  // namespace platform
