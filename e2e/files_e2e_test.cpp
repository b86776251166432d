// The built programs and the files they write: links at the names they
// replace, kill -9 in the middle of a rewrite, and two writers at once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <map>
#include <random>
#include <thread>

#include "platform/world_lock.h"
#include "testing/harness.h"
#include "testing/programs.h"

namespace {

namespace fs = std::filesystem;
using fs::path;

gvtest::Ran run_in(const path& dir, const std::string& program, std::string_view input,
                   const std::vector<std::string>& args = {}) {
  return gvtest::run_built(dir, program, input, args);
}
std::string slurp(const path& p) { return gvtest::read_file(p.string()); }
void spill(const path& p, std::string_view bytes) { gvtest::write_file(p.string(), bytes); }

const std::string kDown = "\x1b[B", kRight = "\x1b[C", kF8 = "\x1b[19~", kEsc = "\x1b";

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world_ = top_.path() / "world";
    gvtest::copy_sample_world(world_);
  }
  gvtest::ScratchDir top_;
  path world_;
};

bool is_plain_unlinked_file(const path& p) {
  struct stat st {};
  return lstat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1;
}

// ---- links at the names the programs replace whole ----

struct LinkKind {
  const char* name;
  // Puts a link at `at`; the file it leads to is `target` (left alone after).
  std::function<void(const path& at, const path& target)> make;
  bool target_exists;
  bool target_inside;  // notes.txt of the world's folder, else a file outside it
};

struct Writer {
  const char* name;
  const char* file;  // the name it replaces
  std::function<gvtest::Ran(const path& top, const path& world)> run;
};

TEST_F(FilesTest, ALinkAtAReplacedNameIsReplacedNeverWrittenThrough) {
  const LinkKind kinds[] = {
      {"symlink to a file of the folder", [](const path& at, const path&) { fs::create_symlink("notes.txt", at); },
       true, true},
      {"symlink out of the folder", [](const path& at, const path& t) { fs::create_symlink(t, at); }, true, false},
      {"dangling symlink", [](const path& at, const path& t) { fs::create_symlink(t, at); }, false, false},
      {"hard link out of the folder", [](const path& at, const path& t) { fs::create_hard_link(t, at); }, true, false},
  };
  const Writer writers[] = {
      {"gvsort", "ZKT07-7.SRT", [](const path&, const path& w) { return run_in(w, "gvsort", ""); }},
      {"gvworld --force", "QFHUSERS.DAT",
       [](const path& top, const path& w) {
         return run_in(top, "gvworld", "", {"--force", w.string()});
       }},
      {"gvworld --force", "ZKT07-1.INF",
       [](const path& top, const path& w) {
         return run_in(top, "gvworld", "", {"--force", w.string()});
       }},
  };
  for (const Writer& w : writers) {
    for (const LinkKind& k : kinds) {
      SCOPED_TRACE(std::string(w.name) + " on " + w.file + ", " + k.name);
      const path outside = top_.path() / "outside";
      const path target = k.target_inside ? world_ / "notes.txt" : outside;
      fs::remove(outside);
      spill(world_ / "notes.txt", "notes");
      if (k.target_exists && !k.target_inside) spill(outside, "outside");
      fs::remove(world_ / w.file);
      k.make(world_ / w.file, target);
      const gvtest::Ran r = w.run(top_.path(), world_);
      EXPECT_EQ(r.code, 0) << r.err;
      EXPECT_TRUE(is_plain_unlinked_file(world_ / w.file));
      EXPECT_EQ(slurp(world_ / "notes.txt"), "notes");
      EXPECT_EQ(fs::exists(outside), k.target_exists && !k.target_inside);
      if (fs::exists(outside)) {
        EXPECT_EQ(slurp(outside), "outside");
      }
    }
  }
}

// A type index built where a dangling link stands: the link is replaced, no
// file appears where it pointed.
TEST_F(FilesTest, ADanglingLinkAtTheTypeIndexIsReplaced) {
  for (const char* program : {"gvedit", "gvconv"}) {
    SCOPED_TRACE(program);
    const path outside = top_.path() / "made-outside";
    fs::remove(world_ / "ZKT07.IDX");
    fs::create_symlink(outside, world_ / "ZKT07.IDX");
    const gvtest::Ran r = run_in(world_, program, kEsc);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(is_plain_unlinked_file(world_ / "ZKT07.IDX"));
    EXPECT_EQ(fs::file_size(world_ / "ZKT07.IDX"), 20u);
    EXPECT_FALSE(fs::exists(outside));
  }
}

// ---- kill -9 while a file is rewritten in place ----

struct Stamp {
  timespec modified{};
  bool operator==(const Stamp& o) const {
    return modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec;
  }
};

Stamp stamp_of(const path& p) {
  struct stat st {};
  EXPECT_EQ(stat(p.c_str(), &st), 0) << p;
  return {st.st_mtim};
}

void set_old_stamp(const path& p) {
  const timespec times[2] = {{1'500'000'000, 111'111'111}, {1'500'000'000, 222'222'222}};
  ASSERT_EQ(utimensat(AT_FDCWD, p.c_str(), times, 0), 0);
}

// Starts program in dir with the keys on stdin; once `busy` says it has
// begun rewriting, waits `delay` more and kills it with the signal (SIGKILL
// unless said). Returns whether it was still running then.
bool run_and_kill(const path& dir, const std::string& program, const path& keys, const std::function<bool()>& busy,
                  std::chrono::microseconds delay, int sig = SIGKILL) {
  const std::string exe = gvtest::built_program(program);
  const pid_t pid = fork();
  if (pid == 0) {
    const int in = open(keys.c_str(), O_RDONLY);
    const int null = open("/dev/null", O_WRONLY);
    if (in < 0 || null < 0 || chdir(dir.c_str()) != 0) _exit(126);
    dup2(in, 0);
    dup2(null, 1);
    dup2(null, 2);
    execl(exe.c_str(), exe.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!busy() && waitpid(pid, nullptr, WNOHANG) == 0 && std::chrono::steady_clock::now() < give_up)
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  std::this_thread::sleep_for(delay);
  const bool running = waitpid(pid, nullptr, WNOHANG) == 0;
  kill(pid, sig);
  waitpid(pid, nullptr, 0);
  return running;
}

// The first item's WEIGHT in a dump set to 6 (its value in the sample world).
std::string with_first_weight_back(std::string dump) {
  const size_t item = dump.find("\nitem 1 ");
  const size_t at = dump.find("\n  WEIGHT = ", item);
  const size_t end = dump.find('\n', at + 1);
  if (item == std::string::npos || at == std::string::npos || end == std::string::npos) return dump;
  return dump.replace(at, end - at, "\n  WEIGHT = 6");
}

// Every game file's first record changed in one byte (its date kept), so that
// gvconv has every file to rewrite.
void unconvert_game_files(const std::vector<path>& files) {
  for (const path& f : files) {
    if (f.filename() == "QFHUPDAT.DAT") continue;
    struct stat st {};
    ASSERT_EQ(stat(f.c_str(), &st), 0);
    const int fd = open(f.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    const std::string name = f.filename().string();
    const off_t page = name == "QFHclass.dat" ? 1536 : name == "QFHITEMS.dat" || name == "QFHKNMSR.dat" ? 2048 : 512;
    const off_t at = page + 6 + 4;  // page 1, slot 1, after the record's number
    char b = 0;
    ASSERT_EQ(pread(fd, &b, 1, at), 1);
    b = static_cast<char>(b ^ 0x55);
    ASSERT_EQ(pwrite(fd, &b, 1, at), 1);
    const timespec times[2] = {st.st_atim, st.st_mtim};
    ASSERT_EQ(futimens(fd, times), 0);
    close(fd);
  }
}

// gvedit saving a changed block again and again, and gvconv rewriting the
// game files, each killed at a random moment; the next program that starts
// in the folder sets every date back. Bounded in iterations and in time.
// With the update file a symlink to a file outside the folder (written
// through, as meant), its date is set back all the same, never taken for a
// file replaced since.
void kill_while_rewriting(const path& top, const path& world, bool linked_update) {
  const path update = linked_update ? top / "elsewhere" / "QFHUPDAT.DAT" : world / "QFHUPDAT.DAT";
  if (linked_update) {
    fs::create_directory(top / "elsewhere");
    fs::rename(world / "QFHUPDAT.DAT", update);
    fs::create_symlink(update, world / "QFHUPDAT.DAT");
  }
  const std::vector<path> files = {update,
                                   world / "QFHITEMS.dat",
                                   world / "QFHKNMSR.dat",
                                   world / "QFHSPELS.dat",
                                   world / "QFHRACE.dat",
                                   world / "QFHclass.dat",
                                   world / "QFHShopS.dat"};
  for (const path& f : files) set_old_stamp(f);
  std::vector<Stamp> before;
  for (const path& f : files) before.push_back(stamp_of(f));
  const std::string dump_before = run_in(world, "gvdump", "").out;
  ASSERT_EQ(with_first_weight_back(dump_before), dump_before);

  // Edit Items, WEIGHT of the first item set to 1 and 2 in turn, each saved
  // with F8 and a key for its message, many times.
  const std::string kF4 = "\x1bOS";
  std::string saves = kDown + kDown + kRight + kDown + kDown + kDown + kDown;
  for (int i = 0; i < 1500; ++i) saves += kF4 + (i % 2 ? "2" : "1") + "\r" + kF8 + "x";
  const path keys = top / "keys";
  spill(keys, saves);

  // Busy once a file has its intent file or a new date, or the journal is
  // written.
  const path journal = world / "ZKT07.JNL";
  const auto intent_of = [&](size_t f) { return (f == 0 ? world / "QFHUPDAT.DAT" : files[f]).string() + ".gvdate"; };
  const auto busy = [&] {
    struct stat st {};
    if (stat(journal.c_str(), &st) == 0) return true;
    for (size_t f = 0; f < files.size(); ++f) {
      if (stat(intent_of(f).c_str(), &st) == 0) return true;
      if (stat(files[f].c_str(), &st) == 0 && !(Stamp{st.st_mtim} == before[f])) return true;
    }
    return false;
  };
  std::mt19937 rng(12);
  std::uniform_int_distribution<int> delay_us(0, 3'000);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(45);
  int kills = 0, restored = 0;
  for (int i = 0; i < 30 && std::chrono::steady_clock::now() < deadline; ++i) {
    const bool convert = !linked_update && i % 3 == 2;
    if (convert) unconvert_game_files(files);
    if (run_and_kill(world, convert ? "gvconv" : "gvedit", keys, busy, std::chrono::microseconds(delay_us(rng))))
      ++kills;
    // Any writer restores; gvsort writes nothing in place itself.
    const gvtest::Ran next = run_in(world, "gvsort", "");
    ASSERT_EQ(next.code, 0) << next.err;
    EXPECT_EQ(next.err.find("replaced since"), std::string::npos) << next.err;
    if (next.err.find("set back") != std::string::npos) ++restored;
    for (size_t f = 0; f < files.size(); ++f)
      ASSERT_EQ(stamp_of(files[f]), before[f]) << files[f] << " after kill " << i;
    for (const auto& e : fs::directory_iterator(world)) {
      const std::string name = e.path().filename().string();
      ASSERT_EQ(name.find(".gvdate"), std::string::npos) << name;
      ASSERT_EQ(name.find(".gvnew-"), std::string::npos) << name;
    }
    // The block holds one of the weights the editor saved, never a torn mix.
    ASSERT_EQ(with_first_weight_back(run_in(world, "gvdump", "").out), dump_before) << "a block torn by kill " << i;
  }
  EXPECT_GT(kills, 0);
  std::cout << kills << " kills of a running program, " << restored << " dates set back\n";
}

TEST_F(FilesTest, KillNineWhileRewritingNeverLeavesANewDate) { kill_while_rewriting(top_.path(), world_, false); }

TEST_F(FilesTest, KillNineWhileRewritingALinkedUpdateFileNeverLeavesANewDate) {
  kill_while_rewriting(top_.path(), world_, true);
}

// gvsort ended by Ctrl+C, SIGTERM or SIGHUP while it writes the large
// world's lists: no temporary is left, and no other writer has to clean up.
TEST_F(FilesTest, GvsortEndedByASignalLeavesNoTemporaries) {
  const path large = top_.path() / "large";
  ASSERT_EQ(run_in(top_.path(), "gvworld", "", {"--large", large.string()}).code, 0);
  spill(top_.path() / "no-keys", "");
  const auto writing = [&] {
    for (const auto& e : fs::directory_iterator(large))
      if (e.path().filename().string().find(".gvnew-") != std::string::npos) return true;
    return false;
  };
  std::mt19937 rng(21);
  std::uniform_int_distribution<int> delay_us(0, 2'000);
  int stopped = 0;
  const int signals[] = {SIGINT, SIGTERM, SIGHUP};
  for (int i = 0; i < 12; ++i) {
    const int sig = signals[i % 3];
    SCOPED_TRACE(strsignal(sig));
    if (run_and_kill(large, "gvsort", top_.path() / "no-keys", writing, std::chrono::microseconds(delay_us(rng)), sig))
      ++stopped;
    for (const auto& e : fs::directory_iterator(large))
      ASSERT_EQ(e.path().filename().string().find(".gvnew-"), std::string::npos) << e.path() << " after run " << i;
  }
  EXPECT_GT(stopped, 0);
  std::cout << stopped << " runs of gvsort ended by a signal while writing its lists\n";
}

// ---- two writers ----

// gvedit waiting for keys on a pipe that stays open: it holds the world.
// As root, with a user given, it runs as that user (setpriv).
struct WaitingEditor {
  pid_t pid = -1;
  int keys = -1;
  explicit WaitingEditor(const path& dir, uid_t user = 0) {
    int p[2];
    if (pipe(p) != 0) throw std::runtime_error("pipe failed");
    const std::string exe = gvtest::built_program("gvedit");
    const std::string reuid = "--reuid=" + std::to_string(user), regid = "--regid=" + std::to_string(user);
    pid = fork();
    if (pid == 0) {
      const int null = open("/dev/null", O_WRONLY);
      if (null < 0 || chdir(dir.c_str()) != 0) _exit(126);
      dup2(p[0], 0);
      dup2(null, 1);
      dup2(null, 2);
      close(p[1]);
      if (user != 0)
        execl("/usr/bin/setpriv", "setpriv", reuid.c_str(), regid.c_str(), "--clear-groups", exe.c_str(),
              static_cast<char*>(nullptr));
      else execl(exe.c_str(), exe.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(p[0]);
    keys = p[1];
  }
  // Ends it by ending its input; its exit code.
  int finish(const std::string& last_keys) {
    (void)!write(keys, last_keys.data(), last_keys.size());
    close(keys);
    int status = 0;
    waitpid(pid, &status, 0);
    pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  std::string holder() const { return "gvedit (process " + std::to_string(pid) + ")"; }
  ~WaitingEditor() {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }
};

// Until the editor holds the world, as a reader sees it.
bool wait_for_writer(const path& world, const WaitingEditor& editor) {
  for (int i = 0; i < 500; ++i) {
    if (platform::world_writer(world.string()) == editor.holder()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// A file another process makes whole (renamed into place) is there.
bool wait_for_file(const path& file) {
  for (int i = 0; i < 500; ++i) {
    if (fs::exists(file)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

TEST_F(FilesTest, ASecondWriterIsRefusedBeforeItChangesAnything) {
  fs::remove(world_ / "ZKT07.IDX");  // a second gvedit would build it
  WaitingEditor first(world_);
  ASSERT_TRUE(wait_for_writer(world_, first));
  // The lock comes first; the index follows once the first editor's start-up
  // has built it.
  ASSERT_TRUE(wait_for_file(world_ / "ZKT07.IDX"));
  const std::string index = slurp(world_ / "ZKT07.IDX");
  ASSERT_EQ(index.size(), 20u);
  const std::string list = slurp(world_ / "ZKT07-5.SRT");

  const struct {
    const char* name;
    std::function<gvtest::Ran()> run;
  } seconds[] = {
      {"gvedit", [&] { return run_in(world_, "gvedit", kDown + kDown + kRight + kF8 + "x" + kEsc + kEsc); }},
      {"gvsort", [&] { return run_in(world_, "gvsort", ""); }},
      {"gvconv", [&] { return run_in(world_, "gvconv", ""); }},
      {"gvworld",
       [&] {
         return run_in(top_.path(), "gvworld", "", {"--force", world_.string()});
       }},
  };
  for (const auto& s : seconds) {
    SCOPED_TRACE(s.name);
    const std::string items = slurp(world_ / "QFHITEMS.dat");
    const gvtest::Ran r = s.run();
    EXPECT_EQ(r.code, 73);
    EXPECT_NE(r.err.find(first.holder() + " writes it"), std::string::npos) << r.err;
    EXPECT_EQ(slurp(world_ / "ZKT07.IDX"), index);
    EXPECT_EQ(slurp(world_ / "ZKT07-5.SRT"), list);
    EXPECT_EQ(slurp(world_ / "QFHITEMS.dat"), items);
  }
  EXPECT_EQ(first.finish(kEsc), 0);
  const gvtest::Ran after = run_in(world_, "gvsort", "");
  EXPECT_EQ(after.code, 0) << after.err;
}

// Every file of the world: its bytes and its modification time.
std::map<std::string, std::pair<std::string, Stamp>> world_files(const path& world) {
  std::map<std::string, std::pair<std::string, Stamp>> out;
  for (const auto& e : fs::directory_iterator(world))
    if (e.is_regular_file() && !e.is_symlink()) out[e.path().filename()] = {slurp(e.path()), stamp_of(e.path())};
  return out;
}

// The setups in which a second writer used to go on without the lock (and
// undo the first's change at its next save), each with a first writer (gvedit,
// open on a record) and every other writer as the second: the second refuses,
// and neither the world nor the first's change is lost. A link at the old
// lock file's name leads to a file outside the world that keeps its bytes
// and date.
TEST_F(FilesTest, NoSetupLetsASecondWriterIn) {
  const bool root = geteuid() == 0;
  const bool users = root && fs::exists("/usr/bin/setpriv");
  const uid_t user_a = 65534, user_b = 65533;
  const path outside = top_.path() / "outside";
  const path lock = world_ / "ZKT07.LCK";
  struct Setup {
    const char* name;
    bool needs_users;  // two users besides root: as root, with setpriv
    uid_t first_user, second_user;
    std::function<void()> before;  // before the first writer starts
    std::function<void()> during;  // once it holds the world
  };
  const auto shared = [&] {
    fs::permissions(world_, fs::perms(0777));
    for (const auto& e : fs::directory_iterator(world_)) fs::permissions(e.path(), fs::perms(0666));
  };
  const Setup setups[] = {
      {"a world shared by two users, an old 0644 lock file of the first", true, user_a, user_b,
       [&] {
         shared();
         spill(lock, "gvedit 4242\n");
         fs::permissions(lock, fs::perms(0644));
         ASSERT_EQ(chown(lock.c_str(), user_a, user_a), 0);
       },
       [] {}},
      {"a folder its user may not write", false, users ? user_a : 0, users ? user_a : 0,
       [&] {
         shared();
         fs::permissions(world_, fs::perms(0555));
       },
       [] {}},
      {"the old lock file removed while the first runs", false, 0, 0, [&] { spill(lock, "gvedit 4242\n"); },
       [&] { fs::remove(lock); }},
      {"a symlink at the old lock name", false, 0, 0, [&] { fs::create_symlink(outside, lock); }, [] {}},
      {"a hard link at the old lock name", false, 0, 0, [&] { fs::create_hard_link(outside, lock); }, [] {}},
      {"a FIFO at the old lock name", false, 0, 0, [&] { ASSERT_EQ(mkfifo(lock.c_str(), 0644), 0); }, [] {}},
      {"a directory at the old lock name", false, 0, 0, [&] { fs::create_directory(lock); }, [] {}},
  };
  const std::string change = "item 1 \"Rusted Sword\" at block 87\n  PRICE = 20\n";
  const struct {
    const char* name;
    std::vector<std::string> args;  // in the world's parent folder, which the world is named from
  } seconds[] = {
      {"gvload", {"gvload", "world", "edit.dump"}},         {"gvsort", {"gvsort"}}, {"gvconv", {"gvconv"}},
      {"gvworld --force", {"gvworld", "--force", "world"}}, {"gvedit", {"gvedit"}},
  };
  // Run as the first's second user where there is one; the programs start in
  // the world (or its parent) as root and name every file from there.
  const auto second = [&](const std::vector<std::string>& args, uid_t user) {
    gvtest::Command c{gvtest::built_program(args[0]), {args.begin() + 1, args.end()}, world_};
    if (args[0] == "gvedit") c.input = kDown + kDown + kRight + kF8 + "x" + kEsc + kEsc;
    if (args[0] == "gvload" || args[0] == "gvworld") c.dir = top_.path();
    if (user != 0) {
      c.args.insert(c.args.begin(), {"--reuid=" + std::to_string(user), "--regid=" + std::to_string(user),
                                     "--clear-groups", c.program});
      c.program = "/usr/bin/setpriv";
    }
    return gvtest::run(c);
  };
  fs::permissions(top_.path(), fs::perms(0755));
  spill(top_.path() / "edit.dump", change);
  fs::permissions(top_.path() / "edit.dump", fs::perms(0644));
  ASSERT_EQ(run_in(world_, "gvedit", kEsc).code, 0);  // the type index, which a folder one may not write cannot take
  const path pristine = top_.path() / "pristine";
  fs::copy(world_, pristine, fs::copy_options::recursive);
  for (const Setup& setup : setups) {
    SCOPED_TRACE(setup.name);
    if (setup.needs_users && !users) {
      std::cout << "skipped: " << setup.name << " (needs root and setpriv to run as two other users)\n";
      continue;
    }
    fs::permissions(world_, fs::perms(0755));
    fs::remove_all(world_);
    fs::copy(pristine, world_, fs::copy_options::recursive);
    spill(outside, "the user's notes");
    set_old_stamp(outside);
    const Stamp outside_stamp = stamp_of(outside);
    setup.before();
    WaitingEditor first(world_, setup.first_user);
    ASSERT_TRUE(wait_for_writer(world_, first));
    setup.during();
    const auto before = world_files(world_);
    for (const auto& s : seconds) {
      SCOPED_TRACE(s.name);
      const gvtest::Ran r = second(s.args, setup.second_user);
      EXPECT_EQ(r.code, 73) << r.err;
      EXPECT_NE(r.err.find(first.holder() + " writes it; try again when it has ended"), std::string::npos) << r.err;
      EXPECT_TRUE(world_files(world_) == before);
    }
    // The first writer's change: PRICE 77 on the first item, saved.
    EXPECT_EQ(first.finish(kDown + kDown + kRight + kDown + kDown + kDown + kDown + kDown + "\x1bOS77\r" + kF8 + "x" +
                           kEsc + kEsc),
              0);
    const gvtest::Ran dumped = run_in(world_, "gvdump", "", {"--block", "87"});
    EXPECT_NE(dumped.out.find("\n  PRICE = 77\n"), std::string::npos) << dumped.out;
    EXPECT_EQ(slurp(outside), "the user's notes");
    EXPECT_EQ(stamp_of(outside), outside_stamp);
  }
  fs::permissions(world_, fs::perms(0755));
}

TEST_F(FilesTest, AKilledWriterNeverBlocksTheNext) {
  WaitingEditor first(world_);
  ASSERT_TRUE(wait_for_writer(world_, first));
  // Killed once its start-up is done: a kill while it builds the index leaves
  // a half-made file that the next writer removes and reports.
  ASSERT_TRUE(wait_for_file(world_ / "ZKT07.IDX"));
  kill(first.pid, SIGKILL);
  waitpid(first.pid, nullptr, 0);
  first.pid = -1;
  const gvtest::Ran r = run_in(world_, "gvedit", kEsc);
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err, "");
}

// ---- standard output ----

TEST_F(FilesTest, AFinalScreenThatCannotBeWrittenIsAWriteError) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  const std::string exe = gvtest::built_program("gvsort");
  const pid_t pid = fork();
  if (pid == 0) {
    const int full = open("/dev/full", O_WRONLY);
    const int null_in = open("/dev/null", O_RDONLY);
    const int err = open((top_.path() / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (full < 0 || null_in < 0 || err < 0 || chdir(world_.c_str()) != 0) _exit(126);
    dup2(null_in, 0);
    dup2(full, 1);
    dup2(err, 2);
    execl(exe.c_str(), exe.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 101);
  EXPECT_EQ(slurp(top_.path() / "err"),
            "gvsort: runtime error 101 (disk write error): standard output: the final screen could not be written "
            "(No space left on device)\n");
}

}  // namespace
