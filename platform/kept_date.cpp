#include "platform/kept_date.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <optional>
#include <set>

#include "platform/program.h"
#include "platform/world_files.h"

namespace platform {

namespace {

// The intent file: one line of text, so that a person can read it too.
//   gvdate 1 <device> <inode> <modified s> <modified ns> <accessed s> <accessed ns>
// The device and inode tell whether the file is still the one rewritten.
constexpr size_t kIntentMax = 256;

struct Intent {
  uint64_t device = 0;
  uint64_t inode = 0;
  timespec modified{};
  timespec accessed{};
};

std::set<std::string> g_told_unkept;  // files whose intent file could not be written

std::string format_intent(const Intent& i) {
  char line[kIntentMax];
  std::snprintf(line, sizeof line, "gvdate 1 %" PRIu64 " %" PRIu64 " %lld %ld %lld %ld\n", i.device, i.inode,
                static_cast<long long>(i.modified.tv_sec), static_cast<long>(i.modified.tv_nsec),
                static_cast<long long>(i.accessed.tv_sec), static_cast<long>(i.accessed.tv_nsec));
  return line;
}

bool valid_nanoseconds(long ns) { return ns >= 0 && ns < 1'000'000'000; }

std::optional<Intent> parse_intent(const std::string& text) {
  Intent i;
  long long ms = 0, as = 0;
  long mns = 0, ans = 0;
  int end = 0;
  if (std::sscanf(text.c_str(), "gvdate 1 %" SCNu64 " %" SCNu64 " %lld %ld %lld %ld\n%n", &i.device, &i.inode, &ms,
                  &mns, &as, &ans, &end) != 6 ||
      static_cast<size_t>(end) != text.size() || !valid_nanoseconds(mns) || !valid_nanoseconds(ans))
    return std::nullopt;
  i.modified = {static_cast<time_t>(ms), mns};
  i.accessed = {static_cast<time_t>(as), ans};
  return i;
}

// The intent file's text; nullopt when there is none, it cannot be read, or
// it is not a plain file of its own (a link, or a name of another file too,
// could make a date set back from a file that is not ours).
std::optional<std::string> read_intent_text(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  std::string text(kIntentMax, '\0');
  ssize_t n = -1;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1) n = ::read(fd, text.data(), text.size());
  ::close(fd);
  if (n < 0) return std::nullopt;
  text.resize(static_cast<size_t>(n));
  return text;
}

bool same_file(const Intent& i, const struct stat& st) {
  return i.device == static_cast<uint64_t>(st.st_dev) && i.inode == static_cast<uint64_t>(st.st_ino);
}

bool same_time(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

std::string local_time_text(const timespec& t) {
  tm local{};
  const time_t secs = t.tv_sec;
  localtime_r(&secs, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

// "<name>.gvnew-<pid>-<n>", as replace_file names its temporary files; no
// other name is taken for one.
bool is_temporary_name(const std::string& name) {
  const size_t at = name.rfind(kTemporaryInfix);
  if (at == std::string::npos || at == 0) return false;
  const std::string rest = name.substr(at + std::strlen(kTemporaryInfix));
  const size_t dash = rest.find('-');
  if (dash == std::string::npos || dash == 0 || dash + 1 == rest.size()) return false;
  for (size_t i = 0; i < rest.size(); ++i)
    if (i != dash && (rest[i] < '0' || rest[i] > '9')) return false;
  return true;
}

// Sets the file's date back from its intent file, then removes the intent
// file. True when a date was set back.
bool restore_one(const std::string& file, const std::string& intent_path) {
  const std::optional<std::string> text = read_intent_text(intent_path);
  const std::optional<Intent> intent = text ? parse_intent(*text) : std::nullopt;
  if (!intent) {
    note(intent_path + ": not an intent file of these tools (or not a plain file of one link), left alone");
    return false;
  }
  bool restored = false;
  // The file the name leads to, as the rewrite found it: a link is followed.
  const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !same_file(*intent, st)) {
    note(file + ": replaced since a run that did not end left " + intent_path + "; its date is left as it is");
  } else if (!same_time(st.st_mtim, intent->modified)) {
    const timespec times[2] = {intent->accessed, intent->modified};
    if (::futimens(fd, times) != 0) {
      note(file + ": cannot set back the date and time that " + intent_path + " records (" + std::strerror(errno) +
           ")");
    } else {
      ::fsync(fd);
      restored = true;
      note(file + ": date and time set back to " + local_time_text(intent->modified) + ", as " + intent_path +
           " records (left by a run that did not end)");
    }
  }
  if (fd >= 0) ::close(fd);
  if (::unlink(intent_path.c_str()) != 0 && errno != ENOENT)
    note(intent_path + ": cannot remove (" + std::strerror(errno) + ")");
  return restored;
}

}  // namespace

std::string intent_file_name(const std::string& name) { return name + kIntentSuffix; }

InPlaceWrite begin_in_place(DosFile& file) {
  InPlaceWrite w;
  w.stamp = get_stamp(file);
  struct stat st {};
  if (::fstat(file.fd(), &st) != 0) run_error(dos::kDiskRead, file.name() + ": cannot read the date and time");
  const std::string intent_name = intent_file_name(file.name());

  // An intent file left for this very file holds the older, true date: it
  // stays, and its date is the one to set back.
  if (const std::optional<std::string> text = read_intent_text(intent_name)) {
    if (const std::optional<Intent> left = parse_intent(*text); left && same_file(*left, st)) {
      w.stamp.modified = left->modified;
      w.stamp.accessed = left->accessed;
      w.intent_kept = true;
      return w;
    }
  }

  Intent intent;
  intent.device = static_cast<uint64_t>(st.st_dev);
  intent.inode = static_cast<uint64_t>(st.st_ino);
  intent.modified = w.stamp.modified;
  intent.accessed = w.stamp.accessed;
  const std::string text = format_intent(intent);
  try {
    DosFile f = replace_file(intent_name, 1);
    write_bytes(f, 0, text.data(), text.size());
    commit_file(f);
    w.intent_kept = true;
  } catch (const RunError& e) {
    if (g_told_unkept.insert(file.name()).second)
      note(e.what + "; a run killed while it rewrites " + file.name() + " would leave it a new date and time");
  }
  return w;
}

namespace {

struct Ending {
  std::string told;                      // the date that could not be set back
  std::optional<RunError> flush_failed;  // the first flush that failed
};

// Flushes, sets the stamp back, flushes again and removes the intent file,
// every step tried whatever failed before it.
Ending finish_in_place(DosFile& file, const InPlaceWrite& write) {
  Ending e;
  // Flush before setting the stamp back: where the file system stamps the
  // file when the data reaches it, the old date and time must come last.
  try {
    flush_data(file);
  } catch (const RunError& err) {
    e.flush_failed = err;
  }
  try {
    set_stamp(file, write.stamp);
  } catch (const RunError& err) {
    note(err.what);
    e.told = err.what;
  }
  try {
    flush_file(file);
  } catch (const RunError& err) {
    if (!e.flush_failed) e.flush_failed = err;
  }
  return e;
}

// Removed even when the date could not be set: a later run could do no better.
void remove_intent(DosFile& file, const InPlaceWrite& write) {
  const std::string intent_name = intent_file_name(file.name());
  if (write.intent_kept && ::unlink(intent_name.c_str()) != 0 && errno != ENOENT)
    note(intent_name + ": cannot remove (" + std::strerror(errno) + ")");
}

}  // namespace

std::string not_on_disk(const DosFile& file, const RunError& flush_failed) {
  const std::string& what = flush_failed.what;
  const size_t open = what.rfind(" (");
  const std::string why =
      open != std::string::npos && what.back() == ')' ? what.substr(open + 2, what.size() - open - 3) : "failed";
  return file.name() + ": the data may not be on the disk (flush: " + why + ")";
}

std::string end_in_place(DosFile& file, const InPlaceWrite& write) {
  const Ending e = finish_in_place(file, write);
  remove_intent(file, write);
  if (e.flush_failed) run_error(e.flush_failed->code, not_on_disk(file, *e.flush_failed));
  return e.told;
}

void end_failed_in_place(DosFile& file, const InPlaceWrite& write) {
  struct stat st {};
  const bool written = ::fstat(file.fd(), &st) != 0 || !same_time(st.st_mtim, write.stamp.modified);
  if (written) {
    const Ending e = finish_in_place(file, write);
    if (e.flush_failed) note(not_on_disk(file, *e.flush_failed));
  }
  remove_intent(file, write);
}

int restore_left_dates(const std::string& folder) {
  DIR* d = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!d) return 0;
  std::set<std::string> names;  // read first: the loop below removes entries
  while (const dirent* e = ::readdir(d)) names.insert(e->d_name);
  ::closedir(d);
  for (const std::string& name : names) {
    const std::string path = world_file(folder, name);
    struct stat st {};
    if (is_temporary_name(name) && ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        ::unlink(path.c_str()) == 0)
      note(path + ": removed, a file half made by a run that did not end");
  }
  int restored = 0;
  for (const char* name : kRewrittenInPlace) {
    const std::string intent_path = world_file(folder, intent_file_name(name));
    struct stat st {};
    if (::lstat(intent_path.c_str(), &st) == 0 && restore_one(world_file(folder, name), intent_path)) ++restored;
  }
  return restored;
}

}  // namespace platform
