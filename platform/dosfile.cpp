#include "platform/dosfile.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>
#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "platform/program.h"
#include "platform/signals.h"
#include "platform/words.h"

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

// ---- injected failures, for tests ----

struct Injected {
  int countdown = 0;  // calls until the failing one; 0: none planned
  int err = 0;
  bool and_after = false;
  bool failing = false;  // and_after, and the first failure has come
};

std::array<Injected, 5> g_injected;
std::array<int64_t, 5> g_calls{};

// True (errno set) when this call of op is to fail.
bool injected(FileOp op) {
  ++g_calls[static_cast<size_t>(op)];
  Injected& i = g_injected[static_cast<size_t>(op)];
  if (i.failing || (i.countdown > 0 && --i.countdown == 0)) {
    i.failing = i.and_after;
    errno = i.err;
    return true;
  }
  return false;
}

FlushCount g_flushes;

// One flush of a file's data to the disk: 0, or its errno (a file system that
// cannot flush, EINVAL, has nothing to flush).
int flush_data_of(int fd) {
  if (::fdatasync(fd) == 0 || errno == EINVAL) return 0;
  return errno;
}

// The data of every file flushed at once, each by a thread of its own (at
// most kFlushThreads, a file after another each), so that the file system
// takes them in one go and the program waits once: the errno of each file,
// 0 where it was flushed. The threads take no signal: the program's
// handlers run where they always do. Where no thread can be started the
// files are flushed here, one after another.
constexpr size_t kFlushThreads = 32;

std::vector<int> flush_data_together(std::span<DosFile> files) {
  std::vector<int> errors(files.size(), 0);
  std::vector<size_t> real;  // the files flushed for real: an injected failure is decided here, in order
  for (size_t i = 0; i < files.size(); ++i) {
    if (injected(FileOp::Flush)) errors[i] = errno == EINVAL ? 0 : errno;
    else real.push_back(i);
  }
  g_flushes.flushes += static_cast<int64_t>(files.size());
  ++g_flushes.waits;
  const size_t workers = std::min(real.size(), kFlushThreads);
  std::vector<std::thread> threads;
  if (workers > 1) {
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    try {
      for (size_t w = 0; w < workers; ++w)
        threads.emplace_back([&, w] {
          for (size_t k = w; k < real.size(); k += workers) errors[real[k]] = flush_data_of(files[real[k]].fd());
        });
    } catch (const std::system_error&) {
      // Fewer threads than asked: what the others would have taken is flushed below.
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
  }
  const size_t started = threads.size();
  for (std::thread& t : threads) t.join();
  for (size_t k = 0; k < real.size(); ++k)
    if (started == 0 || k % workers >= started) errors[real[k]] = flush_data_of(files[real[k]].fd());
  return errors;
}

// ---- temporaries not committed yet, for an ending signal to remove ----

constexpr size_t kMaxTemporaries = 256;  // gvsort has 32 at once; more go unlisted (the next writer removes them)
char* g_temporaries[kMaxTemporaries] = {};

void list_temporary(const std::string& name) {
  const EndSignalsHeld held;
  for (char*& slot : g_temporaries)
    if (!slot) {
      slot = ::strdup(name.c_str());
      return;
    }
}

void unlist_temporary(const std::string& name) {
  const EndSignalsHeld held;
  for (char*& slot : g_temporaries)
    if (slot && name == slot) {
      std::free(std::exchange(slot, nullptr));
      return;
    }
}

// ---- opening ----

// A named pipe, a device or a socket under a file's name would block the
// program on its open or on its first read for ever (or swallow what is
// written), and a folder would pass for a file of a few blocks, so only
// plain files are opened. O_NONBLOCK keeps the open itself from waiting for
// a pipe's other end and means nothing to plain files.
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
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    fail(dos::kAccessDenied, name, S_ISDIR(st.st_mode) ? "cannot open: not a plain file (a folder)"
                                                       : "cannot open: not a plain file", 0);
  }
  return fd;
}

std::string folder_of(const std::string& name) {
  const size_t slash = name.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : name.substr(0, slash);
}

// DOS tells a missing file (2) from a missing folder on the way to it (3);
// POSIX says ENOENT for both.
int open_error_code(const std::string& name, int err, int fallback) {
  if (err == ENOENT && name.find('/') != std::string::npos) {
    struct stat st {};
    if (::stat(folder_of(name).c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return dos::kPathNotFound;
  }
  return dos_code_for_errno(err, fallback);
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

// What stands at a name that is to be replaced: a file we may write, a link,
// or nothing may be replaced; anything else is refused before a byte is
// written. The old file's permission bits, which go to the new one; -1 where
// there is none, and the new file takes the usual 0666 less the umask.
int check_replaceable(const std::string& name) {
  struct stat st {};
  if (::lstat(name.c_str(), &st) != 0) {
    const int err = errno;
    if (err == ENOENT) {
      struct stat dir {};
      if (::stat(folder_of(name).c_str(), &dir) != 0 || !S_ISDIR(dir.st_mode))
        fail(dos::kPathNotFound, name, "cannot create", err);
      return -1;
    }
    fail(open_error_code(name, err, dos::kDiskWrite), name, "cannot create", err);
  }
  if (S_ISLNK(st.st_mode)) return -1;
  if (S_ISDIR(st.st_mode)) fail(dos::kAccessDenied, name, "cannot create: a folder has that name", 0);
  if (!S_ISREG(st.st_mode)) fail(dos::kAccessDenied, name, "cannot create: not a plain file", 0);
  if (::faccessat(AT_FDCWD, name.c_str(), W_OK, AT_EACCESS) != 0)
    fail(dos_code_for_errno(errno, dos::kAccessDenied), name, "cannot create", errno);
  return static_cast<int>(st.st_mode & 07777);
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
    case EEXIST:
      return dos::kAccessDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return dos::kDiskWrite;
    default:
      return fallback;
  }
}

void inject_failure(FileOp op, int nth, int err, bool and_after) {
  g_injected[static_cast<size_t>(op)] = Injected{nth, err, and_after, false};
}

void clear_injected_failures() { g_injected.fill(Injected{}); }

int64_t file_op_calls(FileOp op) { return g_calls[static_cast<size_t>(op)]; }

void reset_file_op_calls() { g_calls.fill(0); }

FlushCount flush_count() { return g_flushes; }

void reset_flush_count() { g_flushes = {}; }

DosFile::DosFile(DosFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      name_(std::move(other.name_)),
      temp_name_(std::exchange(other.temp_name_, {})),
      record_size_(other.record_size_) {}

DosFile& DosFile::operator=(DosFile&& other) noexcept {
  if (this != &other) {
    release();
    fd_ = std::exchange(other.fd_, -1);
    name_ = std::move(other.name_);
    temp_name_ = std::exchange(other.temp_name_, {});
    record_size_ = other.record_size_;
  }
  return *this;
}

DosFile::~DosFile() { release(); }

// Closes the file; a replacement that was not committed goes with it.
void DosFile::release() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temp_name_.empty()) {
    ::unlink(temp_name_.c_str());
    unlist_temporary(temp_name_);
  }
  temp_name_.clear();
}

void remove_temporaries_now() {
  for (const char* name : g_temporaries)
    if (name) ::unlink(name);
}

DosFile open_dos_file(const std::string& name, uint32_t record_size, OpenMode mode) {
  int flags = O_RDWR;
  int fallback = dos::kDiskRead;
  const char* action = "cannot open";
  if (mode == OpenMode::ReadOnly) flags = O_RDONLY;
  if (mode == OpenMode::ReadWriteOwn) flags = O_RDWR | O_NOFOLLOW;
  if (mode == OpenMode::CreateNew) {
    flags = O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW;
    fallback = dos::kDiskWrite;
    action = "cannot create";
  }
  int fd = -1;
  if (mode == OpenMode::CreateNew && injected(FileOp::Create))
    fd = -1;
  else
    fd = open_with(name, flags, 0666);
  if (fd < 0) {
    const int err = errno;
    if (mode == OpenMode::ReadWriteOwn && err == ELOOP)
      fail(dos::kAccessDenied, name, "cannot open: a symbolic link", 0);
    fail(open_error_code(name, err, fallback), name, action, err);
  }
  if (mode == OpenMode::ReadWriteOwn) {
    struct stat st {};
    const char* refusal = ::fstat(fd, &st) != 0  ? "cannot open"
                          : !S_ISREG(st.st_mode) ? "cannot open: not a plain file"
                          : st.st_nlink > 1      ? "cannot open: a file with more than one link"
                                                 : nullptr;
    if (refusal) {
      ::close(fd);
      fail(dos::kAccessDenied, name, refusal, 0);
    }
  }
  DosFile f;
  f.fd_ = fd;
  f.name_ = name;
  f.record_size_ = record_size ? record_size : 1;
  return f;
}

DosFile replace_file(const std::string& name, uint32_t record_size) {
  const int old_mode = check_replaceable(name);
  static unsigned serial = 0;
  const std::string stem = name + kTemporaryInfix + std::to_string(::getpid()) + "-";
  DosFile f;
  f.name_ = name;
  f.record_size_ = record_size ? record_size : 1;
  {
    // Made and listed with the ending signals held: a signal between the two
    // would leave a file no handler knows of.
    const EndSignalsHeld held;
    // A temporary of the same name, left by a killed run of the same process
    // number, is passed over for the next number.
    for (int tries = 0; f.fd_ < 0; ++tries) {
      f.temp_name_ = stem + std::to_string(++serial);
      if (!injected(FileOp::Create)) f.fd_ = open_with(f.temp_name_, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, 0666);
      if (f.fd_ < 0) {
        const int err = errno;
        if (err == EEXIST && tries < 100) continue;
        f.temp_name_.clear();
        fail(open_error_code(name, err, dos::kDiskWrite), name, "cannot create", err);
      }
    }
    list_temporary(f.temp_name_);
  }
  if (old_mode >= 0 && ::fchmod(f.fd_, static_cast<mode_t>(old_mode)) != 0)
    fail(dos_code_for_errno(errno, dos::kDiskWrite), name, "cannot create", errno);
  return f;
}

void commit_file(DosFile& file) { commit_files(std::span<DosFile>(&file, 1)); }

void commit_files(std::span<DosFile> files) {
  for (DosFile& f : files) {
    check_open(f);
    if (f.temp_name_.empty()) fail(dos::kDiskWrite, f.name(), "not a replacement", 0);
  }
  // Started together, the writes reach the disk in one go; then every file
  // is flushed at once and the program waits for them together. None is
  // renamed before all are on the disk.
  for (DosFile& f : files) start_disk_writes(f);
  try {
    const std::vector<int> errors = flush_data_together(files);
    for (size_t i = 0; i < files.size(); ++i)
      if (errors[i]) fail(dos::kDiskWrite, files[i].name(), "flush to disk failed", errors[i]);
    for (DosFile& f : files) {
      ::close(f.fd_);
      f.fd_ = -1;
      if (injected(FileOp::Rename) || ::rename(f.temp_name_.c_str(), f.name_.c_str()) != 0) {
        const int err = errno;
        fail(dos_code_for_errno(err, dos::kDiskWrite), f.name(), "cannot replace the file", err);
      }
      unlist_temporary(f.temp_name_);
      f.temp_name_.clear();
    }
  } catch (const RunError&) {
    for (DosFile& f : files) f.release();
    throw;
  }
  // The files are in place: a folder that cannot be flushed is told, not failed.
  std::vector<std::string> folders;
  for (const DosFile& f : files) {
    const std::string folder = folder_of(f.name());
    if (std::find(folders.begin(), folders.end(), folder) != folders.end()) continue;
    folders.push_back(folder);
    try {
      flush_folder_of(f.name());
    } catch (const RunError& e) {
      note(e.what);
    }
  }
}

void start_disk_writes(DosFile& file) {
#ifdef SYNC_FILE_RANGE_WRITE
  if (file.is_open()) ::sync_file_range(file.fd(), 0, 0, SYNC_FILE_RANGE_WRITE);
#else
  (void)file;
#endif
}

void close_file(DosFile& file) { file.release(); }

std::optional<FileVersion> file_version(const std::string& name) {
  struct stat st {};
  if (::stat(name.c_str(), &st) != 0) return std::nullopt;
  return FileVersion{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
                     static_cast<int64_t>(st.st_size), st.st_ctim};
}

bool file_exists(const std::string& name) {
  struct stat st {};
  if (::stat(name.c_str(), &st) == 0) return true;
  const int code = dos_code_for_errno(errno, dos::kAccessDenied);
  return code != dos::kFileNotFound && code != dos::kPathNotFound;
}

bool is_linked(const std::string& name) {
  struct stat st {};
  if (::lstat(name.c_str(), &st) != 0) return false;
  return S_ISLNK(st.st_mode) || (S_ISREG(st.st_mode) && st.st_nlink > 1);
}

void read_records(DosFile& file, int64_t pos, int64_t count, void* buf) {
  check_open(file);
  const int64_t size = file.record_size();
  if (pos < 0 || count < 0) fail(dos::kDiskRead, file.name(), "read before the start of the file", 0);
  const size_t n = static_cast<size_t>(count * size);
  int err = 0;
  size_t got = pread_all(file.fd(), buf, n, static_cast<off_t>(pos * size), err);
  if (got != n) {
    std::string what = "read of " + plural(static_cast<int64_t>(n), "byte", "bytes") + " at byte " + std::to_string(pos * size) +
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
    std::string what = "read of " + plural(static_cast<int64_t>(n), "byte", "bytes") + " at byte " + std::to_string(pos * size) +
                       (err ? " failed" : " past the end of the file");
    fail(dos::kDiskRead, file.name(), what.c_str(), err);
  }
}

namespace {

// Writes n bytes at offset; returns the number written, all of them unless
// err is set.
size_t pwrite_all(DosFile& file, const void* buf, size_t n, int64_t offset, int& err) {
  size_t done = 0;
  err = 0;
  while (done < n) {
    ssize_t w = injected(FileOp::Write)
                    ? -1
                    : ::pwrite(file.fd(), static_cast<const char*>(buf) + done, n - done,
                               static_cast<off_t>(offset) + static_cast<off_t>(done));
    if (w < 0) {
      if (errno == EINTR) continue;
      err = errno;
      break;
    }
    if (w == 0) {
      // No progress and no error: the disk takes no more, do not spin.
      err = ENOSPC;
      break;
    }
    done += static_cast<size_t>(w);
  }
  return done;
}

}  // namespace

void write_bytes(DosFile& file, int64_t offset, const void* buf, size_t n) {
  check_open(file);
  int err = 0;
  const size_t done = pwrite_all(file, buf, n, offset, err);
  if (err) {
    const std::string what = "write at byte " + std::to_string(offset + static_cast<int64_t>(done)) + " failed";
    fail(dos::kDiskWrite, file.name(), what.c_str(), err);
  }
}

void write_records(DosFile& file, int64_t pos, int64_t count, const void* buf, const char* unit) {
  check_open(file);
  if (pos < 0 || count < 0) fail(dos::kDiskWrite, file.name(), "write before the start of the file", 0);
  const int64_t size = file.record_size();
  int err = 0;
  const size_t done = pwrite_all(file, buf, static_cast<size_t>(count * size), pos * size, err);
  if (err) {
    const std::string what = std::string(unit) + " " + std::to_string(pos + static_cast<int64_t>(done) / size) +
                             ": write failed";
    fail(dos::kDiskWrite, file.name(), what.c_str(), err);
  }
}

void read_bytes(DosFile& file, int64_t offset, void* buf, size_t n) {
  check_open(file);
  if (offset < 0) fail(dos::kDiskRead, file.name(), "read before the start of the file", 0);
  int err = 0;
  if (pread_all(file.fd(), buf, n, static_cast<off_t>(offset), err) != n) {
    const std::string what = "read of " + std::to_string(n) + " bytes at byte " + std::to_string(offset) +
                             (err ? " failed" : " past the end of the file");
    fail(dos::kDiskRead, file.name(), what.c_str(), err);
  }
}

void truncate_file(DosFile& file, int64_t n) {
  check_open(file);
  int r;
  do {
    r = ::ftruncate(file.fd(), static_cast<off_t>(n));
  } while (r != 0 && errno == EINTR);
  if (r != 0) fail(dos_code_for_errno(errno, dos::kDiskWrite), file.name(), "cannot cut the file short", errno);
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
  if (injected(FileOp::SetStamp) || ::futimens(file.fd(), times) != 0)
    fail(dos::kDiskWrite, file.name(), "cannot set the date and time", errno);
}

void flush_file(DosFile& file) {
  check_open(file);
  ++g_flushes.flushes;
  ++g_flushes.waits;
  if ((injected(FileOp::Flush) || ::fsync(file.fd()) != 0) && errno != EINVAL)
    fail(dos::kDiskWrite, file.name(), "flush to disk failed", errno);
}

void flush_data(DosFile& file) {
  check_open(file);
  ++g_flushes.flushes;
  ++g_flushes.waits;
  if ((injected(FileOp::Flush) || ::fdatasync(file.fd()) != 0) && errno != EINVAL)
    fail(dos::kDiskWrite, file.name(), "flush to disk failed", errno);
}

void flush_folder_of(const std::string& name) {
  const std::string folder = folder_of(name);
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) fail(dos_code_for_errno(errno, dos::kDiskWrite), folder, "cannot open the folder to flush it", errno);
  ++g_flushes.flushes;
  ++g_flushes.waits;
  const bool failed = (injected(FileOp::Flush) || ::fsync(fd) != 0) && errno != EINVAL;
  const int err = errno;
  ::close(fd);
  if (failed) fail(dos::kDiskWrite, name, "flush of its folder to disk failed", err);
}

}  // namespace platform
