#include "platform/world_lock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/journal.h"
#include "platform/kept_date.h"
#include "platform/program.h"

namespace platform {

namespace {

int g_lock_fd = -1;  // held open for the run

// The file that makes a folder a world: without it no writer changes anything.
constexpr const char* kUpdateFile = "QFHUPDAT.DAT";

std::string in_folder(const std::string& folder, const char* name) {
  if (folder.empty() || folder == ".") return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

std::string lock_path(const std::string& folder) { return in_folder(folder, kLockFile); }

flock whole_file(short type) {
  flock fl{};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = 0;
  fl.l_len = 0;
  return fl;
}

// The lock file only as a plain file of its own: a link at its name is never
// followed, a pipe never opened.
int open_lock_file(const std::string& path, int flags) {
  const int fd = ::open(path.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) return -1;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    errno = EINVAL;
    return -1;
  }
  return fd;
}

// What the holder wrote into the lock file: "gvedit 4242".
std::string holder_of(int fd) {
  char text[128] = {};
  const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
  std::string name;
  long pid = 0;
  if (n > 0) {
    char program[64] = {};
    if (std::sscanf(text, "%63s %ld", program, &pid) == 2 && pid > 0) name = program;
  }
  if (name.empty()) return "another program";
  for (char& c : name)
    if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126) c = '?';
  return name + " (process " + std::to_string(pid) + ")";
}

}  // namespace

void hold_world(const std::string& folder, const char* program, WorldKind kind) {
  struct stat st {};
  if (kind == WorldKind::Existing && ::lstat(in_folder(folder, kUpdateFile).c_str(), &st) != 0 && errno == ENOENT)
    return;
  const std::string path = lock_path(folder);
  if (g_lock_fd < 0) {
    const int fd = open_lock_file(path, O_RDWR | O_CREAT);
    if (fd < 0) {
      note(path + ": the world's lock cannot be taken (" + std::strerror(errno) +
           "); another writer would not be stopped");
    } else {
      flock fl = whole_file(F_WRLCK);
      if (::fcntl(fd, F_OFD_SETLK, &fl) != 0) {
        const int err = errno;
        const std::string holder = holder_of(fd);
        ::close(fd);
        if (err == EAGAIN || err == EACCES)
          end_program(kExitWorldHeld, "the world in this folder is in use: " + holder + " writes it; try again when it has ended");
        note(path + ": the world's lock cannot be taken (" + std::strerror(err) +
             "); another writer would not be stopped");
      } else {
        g_lock_fd = fd;
        const std::string text = std::string(program) + " " + std::to_string(::getpid()) + "\n";
        if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, text.data(), text.size(), 0) != static_cast<ssize_t>(text.size()))
          note(path + ": cannot note the writer in the lock file (" + std::strerror(errno) + ")");
      }
    }
  }
  restore_left_dates(folder);
  recover_journal(folder);
}

std::optional<std::string> world_writer(const std::string& folder) {
  const int fd = open_lock_file(lock_path(folder), O_RDONLY);
  if (fd < 0) return std::nullopt;
  flock fl = whole_file(F_WRLCK);
  std::optional<std::string> writer;
  if (::fcntl(fd, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK) writer = holder_of(fd);
  ::close(fd);
  return writer;
}

void release_world() {
  if (g_lock_fd >= 0) ::close(g_lock_fd);
  g_lock_fd = -1;
}

}  // namespace platform
