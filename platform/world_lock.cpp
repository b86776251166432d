#include "platform/world_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/journal.h"
#include "platform/kept_date.h"
#include "platform/program.h"
#include "platform/world_files.h"

namespace platform {

namespace {

// Held open, and locked, for the run.
int g_folder_fd = -1;
int g_update_fd = -1;

// An update file replaced between its open and its lock is opened again, so
// many times at most.
constexpr int kTries = 5;

std::string folder_path(const std::string& folder) { return folder.empty() ? "." : folder; }

// ---- who holds a lock: /proc/locks ----

// A lock granted (not waited for) as /proc/locks lists it:
//   "1: FLOCK  ADVISORY  WRITE 4242 fe:00:10955412 0 EOF"
struct ListedLock {
  bool flock = false;
  bool write = false;
  long pid = 0;
  unsigned major_no = 0, minor_no = 0;
  unsigned long long inode = 0;
};

std::vector<ListedLock> listed_locks() {
  std::vector<ListedLock> out;
  FILE* f = std::fopen("/proc/locks", "re");
  if (!f) return out;
  char line[256];
  while (std::fgets(line, sizeof line, f)) {
    char kind[16] = {}, access[16] = {};
    ListedLock l;
    // A waiting lock reads "1: -> FLOCK ...": its second word is "->".
    if (std::sscanf(line, "%*d: %15s %*s %15s %ld %x:%x:%llu", kind, access, &l.pid, &l.major_no, &l.minor_no,
                    &l.inode) != 6)
      continue;
    l.flock = std::strcmp(kind, "FLOCK") == 0;
    l.write = std::strcmp(access, "WRITE") == 0;
    if (l.flock) out.push_back(l);
  }
  std::fclose(f);
  return out;
}

// The lock on the file or folder of st: the one on its device and inode, or,
// where the device is told otherwise there (a file system that shows its
// files on devices of their own), one on its inode. nullopt when none is.
std::optional<ListedLock> lock_on(const std::vector<ListedLock>& locks, const struct stat& st, bool writes_only) {
  std::optional<ListedLock> same_inode;
  for (const ListedLock& l : locks) {
    if (l.inode != static_cast<unsigned long long>(st.st_ino) || (writes_only && !l.write)) continue;
    if (l.major_no == major(st.st_dev) && l.minor_no == minor(st.st_dev)) return l;
    if (!same_inode) same_inode = l;
  }
  return same_inode;
}

// The name a process goes by (/proc/PID/comm, else its first argument), in
// plain printable characters; "" when it cannot be read.
std::string process_name(long pid) {
  std::string name;
  for (const char* file : {"comm", "cmdline"}) {
    const std::string path = "/proc/" + std::to_string(pid) + "/" + file;
    FILE* f = std::fopen(path.c_str(), "re");
    if (!f) continue;
    char text[64] = {};
    const size_t n = std::fread(text, 1, sizeof text - 1, f);
    std::fclose(f);
    name.assign(text, ::strnlen(text, n));
    if (!name.empty() && name.back() == '\n') name.pop_back();
    if (const size_t slash = name.rfind('/'); slash != std::string::npos) name.erase(0, slash + 1);
    if (!name.empty()) break;
  }
  for (char& c : name)
    if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126) c = '?';
  return name;
}

// "gvedit (process 4242)"
std::string holder_text(const std::optional<ListedLock>& l) {
  // A holder in another process namespace is listed with no process of ours.
  if (!l || l->pid <= 0) return "another program";
  const std::string name = process_name(l->pid);
  return (name.empty() ? "another program" : name) + " (process " + std::to_string(l->pid) + ")";
}

std::string holder_of(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return "another program";
  return holder_text(lock_on(listed_locks(), st, false));
}

// ---- taking a lock ----

enum class Took { Locked, Held, Missing, NotPlain, NotPlainFolder, Failed };

struct Taken {
  Took took = Took::Failed;
  int fd = -1;
  int err = 0;            // Failed: why
  bool replaced = false;  // Failed: replaced again and again
  std::string holder;     // Held: who
};

bool same_inode(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// An exclusive flock on the folder, or on the plain file the name leads to,
// that is still what the name names once it is taken.
Taken take_lock(const std::string& path, bool folder) {
  Taken t;
  for (int tries = 0; tries < kTries; ++tries) {
    const int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | (folder ? O_DIRECTORY : 0);
    int fd = ::open(path.c_str(), flags);
    if (fd < 0) {
      t.took = errno == ENOENT ? Took::Missing : Took::Failed;
      t.err = errno;
      return t;
    }
    struct stat held {};
    if (::fstat(fd, &held) != 0) {
      t.took = Took::Failed;
      t.err = errno;
      ::close(fd);
      return t;
    }
    if (!folder && !S_ISREG(held.st_mode)) {
      t.took = S_ISDIR(held.st_mode) ? Took::NotPlainFolder : Took::NotPlain;
      ::close(fd);
      return t;
    }
    int locked = ::flock(fd, LOCK_EX | LOCK_NB);
    // Over NFS an exclusive flock needs a file open for writing.
    if (locked != 0 && errno == EBADF && !folder) {
      const int rw = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
      struct stat again {};
      if (rw >= 0 && ::fstat(rw, &again) == 0 && same_inode(again, held)) {
        ::close(fd);
        fd = rw;
        locked = ::flock(fd, LOCK_EX | LOCK_NB);
      } else {
        if (rw >= 0) ::close(rw);
        errno = EBADF;
      }
    }
    if (locked != 0) {
      t.err = errno;
      if (t.err == EWOULDBLOCK) {
        t.took = Took::Held;
        t.holder = holder_of(fd);
      } else {
        t.took = Took::Failed;
      }
      ::close(fd);
      return t;
    }
    // Locked: the name must still lead to the file locked, or the lock
    // guards a file that is no longer the world's.
    struct stat now {};
    if (::stat(path.c_str(), &now) == 0 && same_inode(now, held)) {
      t.took = Took::Locked;
      t.fd = fd;
      return t;
    }
    ::close(fd);
  }
  t.took = Took::Failed;
  t.replaced = true;
  return t;
}

[[noreturn]] void refuse_held(const std::string& holder) {
  end_program(kExitWorldHeld,
              "the world in this folder is in use: " + holder + " writes it; try again when it has ended");
}

// What the writer may do about a lock it cannot take.
std::string what_to_do(const Taken& t, const std::string& what) {
  if (t.replaced) return what + " was replaced again and again while the lock was taken; try again";
  switch (t.err) {
    case EACCES:
    case EPERM: return "a writer needs read access to " + what;
    case ENOLCK:
    case EOPNOTSUPP:
    case EINVAL:
    case EBADF: return "the file system there takes no locks: work on a copy of the world on a local disk";
    default: return "try again";
  }
}

[[noreturn]] void refuse_unlocked(const std::string& path, const Taken& t, const std::string& what,
                                  const char* program) {
  const std::string why = t.replaced ? "replaced meanwhile" : std::strerror(t.err);
  end_program(kExitNoLock, path + ": the world's lock cannot be taken (" + why + "): " + program +
                               " changed nothing; " + what_to_do(t, what));
}

}  // namespace

void hold_world(const std::string& folder, const char* program, WorldKind kind) {
  const std::string dir = folder_path(folder);
  const std::string update = world_file(folder, kUpdateFile);
  if (g_folder_fd < 0 && g_update_fd < 0) {
    // The folder first: it is there whether the update file is or not.
    const Taken on_folder = take_lock(dir, true);
    if (on_folder.took == Took::Held) refuse_held(on_folder.holder);
    g_folder_fd = on_folder.fd;

    const Taken on_update = take_lock(update, false);
    switch (on_update.took) {
      case Took::Locked: g_update_fd = on_update.fd; break;
      case Took::Held: release_world(); refuse_held(on_update.holder);
      case Took::NotPlain:
      case Took::NotPlainFolder:
        // As the file layer refuses it; gvworld, which replaces it, says
        // what it finds there itself.
        if (kind == WorldKind::Existing) {
          release_world();
          run_error(dos::kAccessDenied, update + ": cannot open: not a plain file" +
                                            (on_update.took == Took::NotPlainFolder ? " (a folder)" : ""));
        }
        [[fallthrough]];
      case Took::Missing:
        // No world yet: the folder's lock alone holds it, if it could be taken.
        if (kind == WorldKind::Existing) return;
        if (g_folder_fd < 0) refuse_unlocked(dir, on_folder, "the folder", program);
        break;
      case Took::Failed: release_world(); refuse_unlocked(update, on_update, update, program);
    }
  } else if (kind == WorldKind::Existing && ::access(update.c_str(), F_OK) != 0) {
    return;
  }
  restore_left_dates(folder);
  recover_journal(folder);
}

std::optional<std::string> world_writer(const std::string& folder) {
  const std::vector<ListedLock> locks = listed_locks();
  if (locks.empty()) return std::nullopt;
  for (const std::string& path : {folder_path(folder), world_file(folder, kUpdateFile)}) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) continue;
    if (const std::optional<ListedLock> l = lock_on(locks, st, true)) return holder_text(l);
  }
  return std::nullopt;
}

void release_world() {
  for (int* fd : {&g_folder_fd, &g_update_fd}) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
  }
}

}  // namespace platform
