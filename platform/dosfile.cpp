#include "platform/dosfile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>
#include <utility>

#include "platform/program.h"

namespace platform {

namespace {

std::string describe(const std::string& name, const char* action, int err) {
  std::string s = name + ": " + action;
  if (err) s += std::string(" (") + std::strerror(err) + ")";
  return s;
}

[[noreturn]] void fail(int code, const std::string& name, const char* action, int err) {
  run_error(code, describe(name, action, err));
}

void check_open(DosFile& file) {
  if (!file.is_open()) run_error(dos::kFileNotOpen, file.name() + ": file not open");
}

// A named pipe, a device or a socket under a file's name would block the
// program on its open or on its first read for ever (or swallow what is
// written), so only plain files and folders are opened; a folder fails on
// its read or write as before. O_NONBLOCK keeps the open itself from waiting
// for a pipe's other end and means nothing to plain files.
int open_with(const std::string& name, int flags, mode_t mode) {
  int fd;
  do {
    fd = ::open(name.c_str(), flags | O_CLOEXEC | O_NONBLOCK, mode);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return fd;
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int err = errno;
    ::close(fd);
    errno = err;
    return -1;
  }
  if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
    ::close(fd);
    fail(dos::kAccessDenied, name, "cannot open: not a plain file", 0);
  }
  return fd;
}

// Reads exactly n bytes at offset; returns the number read (short at the end).
size_t pread_all(int fd, void* buf, size_t n, off_t offset, int& err) {
  size_t done = 0;
  err = 0;
  while (done < n) {
    ssize_t r = ::pread(fd, static_cast<char*>(buf) + done, n - done, offset + static_cast<off_t>(done));
    if (r < 0) {
      if (errno == EINTR) continue;
      err = errno;
      break;
    }
    if (r == 0) break;
    done += static_cast<size_t>(r);
  }
  return done;
}

// DOS tells a missing file (2) from a missing folder on the way to it (3);
// POSIX says ENOENT for both.
int open_error_code(const std::string& name, int err) {
  const size_t slash = name.find_last_of('/');
  if (err == ENOENT && slash != std::string::npos) {
    const std::string dir = slash == 0 ? "/" : name.substr(0, slash);
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return dos::kPathNotFound;
  }
  return dos_code_for_errno(err, dos::kAccessDenied);
}

}  // namespace

int dos_code_for_errno(int err, int fallback) {
  switch (err) {
    case ENOENT:
      return dos::kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return dos::kPathNotFound;
    case EMFILE:
    case ENFILE:
      return dos::kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
      return dos::kAccessDenied;
    default:
      return fallback;
  }
}

DosFile::DosFile(DosFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), name_(std::move(other.name_)), record_size_(other.record_size_) {}

DosFile& DosFile::operator=(DosFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    name_ = std::move(other.name_);
    record_size_ = other.record_size_;
  }
  return *this;
}

DosFile::~DosFile() {
  if (fd_ >= 0) ::close(fd_);
}

DosFile open_file(const std::string& name, uint32_t record_size) {
  int fd = open_with(name, O_RDWR, 0);
  if (fd < 0) {
    int err = errno;
    fail(open_error_code(name, err), name, "cannot open", err);
  }
  DosFile f;
  f.fd_ = fd;
  f.name_ = name;
  f.record_size_ = record_size ? record_size : 1;
  return f;
}

DosFile open_file_read_only(const std::string& name, uint32_t record_size) {
  int fd = open_with(name, O_RDONLY, 0);
  if (fd < 0) {
    int err = errno;
    fail(open_error_code(name, err), name, "cannot open", err);
  }
  DosFile f;
  f.fd_ = fd;
  f.name_ = name;
  f.record_size_ = record_size ? record_size : 1;
  return f;
}

DosFile create_file(const std::string& name, uint32_t record_size) {
  int fd = open_with(name, O_RDWR | O_CREAT | O_TRUNC, 0666);
  if (fd < 0) {
    int err = errno;
    fail(open_error_code(name, err), name, "cannot create", err);
  }
  DosFile f;
  f.fd_ = fd;
  f.name_ = name;
  f.record_size_ = record_size ? record_size : 1;
  return f;
}

void close_file(DosFile& file) {
  if (file.fd_ >= 0) {
    ::close(file.fd_);
    file.fd_ = -1;
  }
}

void read_records(DosFile& file, int64_t pos, int64_t count, void* buf) {
  check_open(file);
  const int64_t size = file.record_size();
  if (pos < 0 || count < 0) fail(dos::kDiskRead, file.name(), "read before the start of the file", 0);
  const size_t n = static_cast<size_t>(count * size);
  int err = 0;
  size_t got = pread_all(file.fd(), buf, n, static_cast<off_t>(pos * size), err);
  if (got != n) {
    std::string what = "read of " + std::to_string(n) + " bytes at byte " + std::to_string(pos * size) +
                       (err ? " failed" : " past the end of the file");
    fail(dos::kDiskRead, file.name(), what.c_str(), err);
  }
}

void read_record(DosFile& file, int64_t pos, void* buf) { read_records(file, pos, 1, buf); }

void read_records_into_two(DosFile& file, int64_t pos, int64_t count1, void* buf1, int64_t count2, void* buf2) {
  check_open(file);
  const int64_t size = file.record_size();
  if (pos < 0 || count1 < 0 || count2 < 0) fail(dos::kDiskRead, file.name(), "read before the start of the file", 0);
  const size_t n1 = static_cast<size_t>(count1 * size), n = n1 + static_cast<size_t>(count2 * size);
  size_t done = 0;
  int err = 0;
  while (done < n) {
    // The two parts as they are still to be read.
    iovec parts[2];
    int used = 0;
    if (done < n1) parts[used++] = {static_cast<char*>(buf1) + done, n1 - done};
    const size_t second_done = done > n1 ? done - n1 : 0;
    if (n > n1) parts[used++] = {static_cast<char*>(buf2) + second_done, n - n1 - second_done};
    const ssize_t r = ::preadv(file.fd(), parts, used, static_cast<off_t>(pos * size) + static_cast<off_t>(done));
    if (r < 0) {
      if (errno == EINTR) continue;
      err = errno;
      break;
    }
    if (r == 0) break;
    done += static_cast<size_t>(r);
  }
  if (done != n) {
    std::string what = "read of " + std::to_string(n) + " bytes at byte " + std::to_string(pos * size) +
                       (err ? " failed" : " past the end of the file");
    fail(dos::kDiskRead, file.name(), what.c_str(), err);
  }
}

void write_bytes(DosFile& file, int64_t offset, const void* buf, size_t n) {
  check_open(file);
  size_t done = 0;
  while (done < n) {
    ssize_t w = ::pwrite(file.fd(), static_cast<const char*>(buf) + done, n - done,
                         static_cast<off_t>(offset) + static_cast<off_t>(done));
    if (w < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      std::string what = "write at byte " + std::to_string(offset + static_cast<int64_t>(done)) + " failed";
      fail(dos::kDiskWrite, file.name(), what.c_str(), err);
    }
    if (w == 0) {
      // No progress and no error: the disk takes no more, do not spin.
      std::string what = "write at byte " + std::to_string(offset + static_cast<int64_t>(done)) + " failed";
      fail(dos::kDiskWrite, file.name(), what.c_str(), ENOSPC);
    }
    done += static_cast<size_t>(w);
  }
}

void write_record(DosFile& file, int64_t pos, const void* buf) {
  if (pos < 0) fail(dos::kDiskWrite, file.name(), "write before the start of the file", 0);
  write_bytes(file, pos * file.record_size(), buf, file.record_size());
}

int64_t file_size(DosFile& file) {
  check_open(file);
  struct stat st {};
  if (::fstat(file.fd(), &st) != 0) fail(dos::kDiskRead, file.name(), "cannot read the file size", errno);
  return static_cast<int64_t>(st.st_size);
}

int64_t record_count(DosFile& file) { return file_size(file) / file.record_size(); }

FileStamp get_stamp(DosFile& file) {
  check_open(file);
  struct stat st {};
  if (::fstat(file.fd(), &st) != 0) fail(dos::kDiskRead, file.name(), "cannot read the date and time", errno);
  FileStamp s;
  s.modified = st.st_mtim;
  s.accessed = st.st_atim;
  tm local{};
  time_t t = st.st_mtim.tv_sec;
  localtime_r(&t, &local);
  // DOS dates run from 1980 to 2107 (seven bits of years); outside, the
  // nearest end, so that the year never runs into the month.
  const uint32_t year = static_cast<uint32_t>(std::clamp(local.tm_year + 1900 - 1980, 0, 127));
  uint32_t date = (year << 9) | (static_cast<uint32_t>(local.tm_mon + 1) << 5) | static_cast<uint32_t>(local.tm_mday);
  uint32_t time = (static_cast<uint32_t>(local.tm_hour) << 11) | (static_cast<uint32_t>(local.tm_min) << 5) |
                  static_cast<uint32_t>(local.tm_sec / 2);
  s.packed = (date << 16) | time;
  return s;
}

void set_stamp(DosFile& file, const FileStamp& stamp) {
  check_open(file);
  timespec times[2] = {stamp.accessed, stamp.modified};
  if (::futimens(file.fd(), times) != 0) fail(dos::kDiskWrite, file.name(), "cannot set the date and time", errno);
}

void flush_file(DosFile& file) {
  check_open(file);
  if (::fsync(file.fd()) != 0 && errno != EINVAL) fail(dos::kDiskWrite, file.name(), "flush to disk failed", errno);
}

void flush_data(DosFile& file) {
  check_open(file);
  if (::fdatasync(file.fd()) != 0 && errno != EINVAL) fail(dos::kDiskWrite, file.name(), "flush to disk failed", errno);
}

}  // namespace platform
