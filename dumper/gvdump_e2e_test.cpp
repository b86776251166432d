// gvdump as a user runs it: on a sample world, on a read-only world, on a
// single file, and as git's textconv driver.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <optional>
#include <set>

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "testing/harness.h"
#include "testing/json_schema.h"
#include "testing/programs.h"

namespace {

namespace fs = std::filesystem;
using gvtest::run_built;

// The byte sequences an xterm-style terminal sends for these keys; they are fed to gvedit as its
// input.
const std::string kDown = "\x1b[B", kRight = "\x1b[C", kEsc = "\x1b", kF4 = "\x1bOS", kF8 = "\x1b[19~";

std::string slurp(const fs::path& p) { return gvtest::read_file(p.string()); }

void spill(const fs::path& p, std::string_view bytes) { gvtest::write_file(p.string(), bytes); }

// Every file of a folder with its size and modification time.
std::map<std::string, std::pair<uintmax_t, fs::file_time_type>> listing(const fs::path& dir) {
  // Comparing two listings shows a file created, removed or resized, and by its time also one
  // rewritten at the same size.
  std::map<std::string, std::pair<uintmax_t, fs::file_time_type>> out;
  for (const auto& e : fs::directory_iterator(dir)) out[e.path().filename()] = {e.file_size(), e.last_write_time()};
  return out;
}

// The lines of b that differ from a's, as "-line" and "+line", for texts of
// the same number of lines.
std::string changed_lines(const std::string& a, const std::string& b) {
  std::stringstream sa(a), sb(b);
  std::string la, lb, out;
  // Stops at the end of the shorter text, so lines beyond it would go unreported; that is why both
  // must have the same number of lines.
  while (std::getline(sa, la) && std::getline(sb, lb))
    if (la != lb) out += "-" + la + "\n+" + lb + "\n";
  return out;
}

// Gives each test its own copy of the sample world in a scratch folder, so a test may edit, lock
// or delete its files without touching another's. The scratch folder itself holds no layouts,
// which makes it the place to run from when gvdump must find them some other way.
class GvdumpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world_ = dir_.path() / "world";
    gvtest::copy_sample_world(world_);
  }
  gvtest::ScratchDir dir_;
  fs::path world_;
};

TEST_F(GvdumpTest, DumpsTheSampleWorldAsTheCheckedInText) {
  const auto r = run_built(world_, "gvdump", "");
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // Compared inside EXPECT_TRUE, so a mismatch reports a failure without printing two whole dumps.
  EXPECT_TRUE(r.out == slurp(fs::path(GV_SOURCE_DIR) / "dumper/testdata/sample.dump"));
  // The same world named as an operand from another folder must give the same bytes as running
  // inside it.
  const auto there = run_built(dir_.path(), "gvdump", "", {world_.string()});
  EXPECT_TRUE(there.out == r.out);
}

TEST_F(GvdumpTest, AReadOnlyWorldIsDumpedAndNothingIsCreatedOrTouched) {
  const auto before = listing(world_);
  // Taken while the world is still writable, to have a dump to hold the read-only run against.
  const auto expected = run_built(world_, "gvdump", "").out;
  for (const auto& e : fs::directory_iterator(world_))
    fs::permissions(e.path(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  // Read and execute on the folder allow listing it and opening its files, but not creating one in
  // it.
  fs::permissions(world_, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                              fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  // Another user needs execute permission on the parent to get through to the world; the add
  // option keeps the permissions it already has.
  fs::permissions(dir_.path(), fs::perms::others_exec | fs::perms::group_exec, fs::perm_options::add);
  // Root may write any file: the dump then runs as nobody, who cannot.
  gvtest::Command c{gvtest::built_program("gvdump"), {}, world_};
  if (geteuid() == 0) {
    // The program's path goes into the arguments before the next line replaces it: setpriv becomes
    // the command and gvdump its last argument.
    c.args = {"--reuid=65534", "--regid=65534", "--clear-groups", c.program};
    c.program = "setpriv";
  }
  const gvtest::Ran r = gvtest::run(c);
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(r.out == expected) << r.out.substr(0, 300);
  // Changing permissions leaves sizes and modification times alone, so the listing from before the
  // change still serves.
  EXPECT_EQ(listing(world_), before);
}

// A writer at work is named on stderr; the dump is the same and waits for nothing.
TEST_F(GvdumpTest, AWriterHoldingTheWorldIsNamedAndDoesNotBlock) {
  const std::string expected = run_built(world_, "gvdump", "").out;
  // Held in an optional so that the lock can be dropped in the middle of the test, before the last
  // run.
  std::optional<gvtest::WorldLockHeld> lock;
  lock.emplace(world_, "gvedit");
  // Listed once the lock is held and compared after its release, so neither the two dumps nor the
  // release may change a file in between.
  const auto before = listing(world_);
  const std::string warning =
      "gvdump: warning: " + lock->holder() + " writes this world now; what it changes meanwhile may or may not show\n";
  const auto in_folder = run_built(world_, "gvdump", "");
  // A single file of the world must bring the same warning as its folder, although it is named
  // from outside.
  const auto of_file = run_built(dir_.path(), "gvdump", "", {(world_ / "QFHUPDAT.DAT").string()});
  // Both dumps have ended by now, which shows that they did not wait for the writer.
  lock.reset();
  EXPECT_EQ(in_folder.code, 0) << in_folder.err;
  EXPECT_TRUE(in_folder.out == expected);
  EXPECT_EQ(in_folder.err, warning);
  EXPECT_EQ(of_file.code, 0) << of_file.err;
  EXPECT_EQ(of_file.err, warning);
  EXPECT_EQ(listing(world_), before);
  // Once the writer has ended, nothing is said.
  EXPECT_EQ(run_built(world_, "gvdump", "").err, "");
}

TEST_F(GvdumpTest, KindAndBlockPickRecords) {
  const auto items = run_built(world_, "gvdump", "", {"--kind", "items"});
  ASSERT_EQ(items.code, 0) << items.err;
  // The leading line break ties the search to the start of a line, where a record's header stands;
  // field lines are indented and cannot match.
  EXPECT_EQ(items.out.find("\nspell "), std::string::npos);
  EXPECT_EQ(items.out.find("\nplayer "), std::string::npos);
  EXPECT_NE(items.out.find("\nitem 24 "), std::string::npos);
  const auto two = run_built(world_, "gvdump", "", {"--kind", "spells", "--kind", "players"});
  EXPECT_NE(two.out.find("\nspell 8 "), std::string::npos);
  EXPECT_NE(two.out.find("\nplayer 6 "), std::string::npos);
  EXPECT_EQ(two.out.find("\nitem "), std::string::npos);
  const auto one = run_built(world_, "gvdump", "", {"--block", "87"});
  // The output may not open with a record: the version line and a blank line come first.
  EXPECT_EQ(one.out.rfind("\nitem 1 \"", 0), std::string::npos);
  EXPECT_NE(one.out.find("\nitem 1 "), std::string::npos);
  // Proves that a single record was written. Three lines have no equals sign: the version line,
  // the blank line and the header. The other lines are fields with one each, so line breaks minus
  // three must equal the equals signs.
  EXPECT_EQ(std::count(one.out.begin(), one.out.end(), '\n') - 3, std::count(one.out.begin(), one.out.end(), '='))
      << one.out;
  // Blocks are counted from 1 in each file, so a block number can exist in both; adding the kind
  // settles that the player is meant.
  const auto player = run_built(world_, "gvdump", "", {"--kind", "players", "--block", "5"});
  EXPECT_NE(player.out.find("\nplayer 1 "), std::string::npos);
  EXPECT_EQ(player.out.find("\nplayer 2 "), std::string::npos);
}

TEST_F(GvdumpTest, AFileArgumentTakesLayoutsFromItsFolderOrElseTheCurrentOne) {
  const auto whole = run_built(world_, "gvdump", "").out;
  // Players follow the update file's records, so this position splits the whole dump into the
  // parts of the two files. It points at the blank line before the first player's header.
  const size_t players_at = whole.find("\nplayer 1 ");
  ASSERT_NE(players_at, std::string::npos);
  const auto update = run_built(dir_.path(), "gvdump", "", {(world_ / "QFHUPDAT.DAT").string()});
  EXPECT_EQ(update.code, 0) << update.err;
  // The update file alone must give the first part, byte for byte.
  EXPECT_TRUE(update.out == whole.substr(0, players_at)) << update.out.substr(update.out.size() - 200);
  const auto users = run_built(dir_.path(), "gvdump", "", {(world_ / "QFHUSERS.DAT").string()});
  // The player file alone has a version line of its own, then the second part. The names of what
  // players refer to must match as well, and those come from the update file lying beside it.
  EXPECT_TRUE(users.out == "# gvdump 1\n" + whole.substr(players_at)) << users.err << users.out.substr(0, 200);
  // A copy where no layouts lie, as git hands it to a textconv driver.
  fs::create_directory(dir_.path() / "tmp");
  // The copy gets another name, with something put in front, so the file must still be recognised
  // as an update file.
  fs::copy(world_ / "QFHUPDAT.DAT", dir_.path() / "tmp" / "Xy12_QFHUPDAT.DAT");
  // Run from the world's folder: the copy has no layouts beside it, and those of the current
  // folder are taken.
  const auto copy = run_built(world_, "gvdump", "", {(dir_.path() / "tmp" / "Xy12_QFHUPDAT.DAT").string()});
  EXPECT_EQ(copy.code, 0) << copy.err;
  EXPECT_TRUE(copy.out == update.out);
}

TEST_F(GvdumpTest, AChangeMadeWithGveditIsExactlyOneChangedLine) {
  const auto before = run_built(world_, "gvdump", "").out;
  // Edit Items, the sixth field (PRICE) without the picker, 77, save.
  const std::string keys =
      kDown + kDown + kRight + kDown + kDown + kDown + kDown + kDown + kF4 + "77\r" + kF8 + " Q" + kEsc;
  // The keys run the editor without a person: five steps down lead from the first field to the
  // sixth, F4 opens it for typing, and F8 with what follows it saves and leaves.
  const auto edit = run_built(world_, "gvedit", keys);
  ASSERT_EQ(edit.code, 0) << edit.err << edit.out;
  const auto after = run_built(world_, "gvdump", "").out;
  // The two dumps are compared as a whole, so a save that altered any other dumped field would add
  // lines here.
  EXPECT_EQ(changed_lines(before, after), "-  PRICE = 15\n+  PRICE = 77\n");
}

TEST_F(GvdumpTest, GitDiffShowsAWorldsChangesAsTextThroughTextconv) {
  const fs::path repo = dir_.path() / "repo";
  fs::create_directory(repo);
  for (const char* f : {"QFHUPDAT.DAT", "QFHUSERS.DAT", "ZKT07-1.INF", "ZKT07-1A.INF"}) fs::copy(world_ / f, repo / f);
  // Runs git with a name and address given on the command line, since a commit needs them. HOME in
  // the scratch folder and GIT_CONFIG_NOSYSTEM keep the settings of the machine out of the result.
  auto git = [&](std::vector<std::string> args) {
    args.insert(args.begin(), {"-c", "user.name=t", "-c", "user.email=t@example.org"});
    return gvtest::run({"git", args, repo, "", {"HOME=" + dir_.path().string(), "GIT_CONFIG_NOSYSTEM=1"}});
  };
  // The two lines of docs/dump.md.
  spill(repo / ".gitattributes", "QFHUPDAT.DAT diff=gvdump\nQFHUSERS.DAT diff=gvdump\n");
  ASSERT_EQ(git({"init", "-q"}).code, 0);
  // The attributes file names the driver; the command behind it belongs to the repository's own
  // configuration and must be set in each one.
  ASSERT_EQ(git({"config", "diff.gvdump.textconv", gvtest::built_program("gvdump")}).code, 0);
  ASSERT_EQ(git({"add", "-A"}).code, 0);
  ASSERT_EQ(git({"commit", "-qm", "world"}).code, 0);
  // Item 1's price (block 87, position 50) becomes 77.
  {
    std::fstream f(repo / "QFHUPDAT.DAT", std::ios::in | std::ios::out | std::ios::binary);
    // Blocks and positions count from 1 and file offsets from 0: 86 whole blocks of 2048 bytes are
    // 176128, and 49 more give 176177.
    f.seekp(86 * 2048 + 49);
    // The price is four bytes with the lowest first, so 77 stands in the first and the rest are
    // zero.
    const char price[4] = {77, 0, 0, 0};
    f.write(price, 4);
  }
  auto changes = [](const std::string& diff) {
    std::stringstream ss(diff);
    std::string line, out;
    while (std::getline(ss, line))
      if (line.size() > 1 && (line[0] == '-' || line[0] == '+') && line[1] == ' ') out += line + "\n";
    return out;
  };
  const gvtest::Ran worktree = git({"diff", "-U0"});
  EXPECT_EQ(changes(worktree.out), "-  PRICE = 15\n+  PRICE = 77\n") << worktree.err;
  ASSERT_EQ(git({"commit", "-qam", "price"}).code, 0);
  // Here both sides come from commits, while the diff above compared the work tree with what was
  // added.
  const gvtest::Ran commits = git({"diff", "-U0", "HEAD~1", "HEAD"});
  EXPECT_EQ(changes(commits.out), "-  PRICE = 15\n+  PRICE = 77\n") << commits.err;
}

nlohmann::json schema_file(const char* name) {
  return nlohmann::json::parse(slurp(fs::path(GV_SOURCE_DIR) / "docs" / name));
}

// Every line of the JSON dump is one record of the text dump, in its order,
// and holds to the schema docs/dump.md gives; lines that break it are told.
TEST_F(GvdumpTest, EveryLineOfTheJsonDumpHoldsToItsSchema) {
  const nlohmann::json schema = schema_file("gvdump-record.schema.json");
  const auto text = run_built(world_, "gvdump", "");
  const auto json = run_built(world_, "gvdump", "", {"--format=json"});
  ASSERT_EQ(json.code, 0) << json.err;
  EXPECT_EQ(json.err, "");
  std::vector<std::string> headers;
  // A header begins with the kind in small letters; the version line begins with a number sign and
  // field lines with a space, so neither is gathered.
  for (const std::string& line : gvtest::lines(text.out))
    if (!line.empty() && line[0] >= 'a' && line[0] <= 'z') headers.push_back(line);
  const std::vector<std::string> lines = gvtest::lines(json.out);
  // An ASSERT, because the loop below uses one index for both lists and would run past the shorter
  // one.
  ASSERT_EQ(lines.size(), headers.size());
  std::set<std::string> kinds, forms;
  for (size_t i = 0; i < lines.size(); ++i) {
    const nlohmann::json r = nlohmann::json::parse(lines[i]);
    const std::vector<std::string> faults = gvtest::schema_faults(r, schema);
    // The message is built just when the check fails, so faults.front() is not reached with an
    // empty list.
    EXPECT_TRUE(faults.empty()) << "line " << i + 1 << ": " << faults.front();
    // Cuts the header at its second space: a header that starts with item, 24 and a quoted name
    // becomes "item 24", to be matched with the kind and number of the JSON record.
    EXPECT_EQ(headers[i].substr(0, headers[i].find(' ', headers[i].find(' ') + 1)),
              r["kind"].get<std::string>() + " " + std::to_string(r["number"].get<int>()));
    EXPECT_NE(headers[i].find(" at block " + std::to_string(r["block"].get<int>())), std::string::npos);
    kinds.insert(r["kind"].get<std::string>());
    for (const auto& f : r["fields"]) {
      // Sorts each field by the form of its value: numbers first, with or without a reference,
      // then null, then texts. A text is told apart by the first four letters of its rest, so
      // "tail 0A" counts as "text tail".
      forms.insert(f["value"].is_number() ? (f.contains("refers_to") ? "reference" : "number")
                   : f["value"].is_null() ? "unusable"
                   : f["rest"].is_null()  ? "text"
                                          : "text " + f["rest"].get<std::string>().substr(0, 4));
    }
  }
  EXPECT_EQ(kinds.size(), 11u);  // every kind of record, players too
  EXPECT_TRUE(forms.count("reference") && forms.count("number") && forms.count("text")) << forms.size();
  // The check has teeth: lines that break the schema are told.
  const nlohmann::json first = nlohmann::json::parse(lines.front());
  // Each entry breaks a valid record in one way: an unknown key, an unknown kind, a width, value
  // or rest out of form, a missing value, or a number beyond the range of a record number.
  const std::vector<std::function<void(nlohmann::json&)>> breaks = {
      [](nlohmann::json& r) { r["colour"] = 3; },
      [](nlohmann::json& r) { r["kind"] = "dragon"; },
      [](nlohmann::json& r) { r["fields"][0]["width"] = 3; },
      [](nlohmann::json& r) { r["fields"][1]["value"] = "a\"b"; },
      [](nlohmann::json& r) { r["fields"][1]["rest"] = "tail"; },
      [](nlohmann::json& r) { r["fields"][0].erase("value"); },
      [](nlohmann::json& r) { r["number"] = 40000; },
  };
  for (size_t i = 0; i < breaks.size(); ++i) {
    // A fresh copy each time, so a fault found belongs to this one break and not to an earlier
    // one.
    nlohmann::json broken = first;
    breaks[i](broken);
    EXPECT_FALSE(gvtest::schema_faults(broken, schema).empty()) << i << ": " << broken.dump();
  }
}

// A repository with worlds in folders of their own, as docs/dump.md sets it up.
class GitWorldsTest : public GvdumpTest {
 protected:
  // The base SetUp comes first, because it makes the sample world that both folders are copied
  // from. The two worlds start out identical, layouts included, so tests can make them differ as
  // they need.
  void SetUp() override {
    GvdumpTest::SetUp();
    repo_ = dir_.path() / "repo";
    for (const char* w : {"hollow", "fen"}) {
      fs::create_directories(repo_ / "worlds" / w);
      for (const char* f : {"QFHUPDAT.DAT", "QFHUSERS.DAT", "ZKT07-1.INF", "ZKT07-1A.INF"})
        fs::copy(world_ / f, repo_ / "worlds" / w / f);
    }
    spill(repo_ / ".gitattributes", "QFHUPDAT.DAT diff=gvdump\nQFHUSERS.DAT diff=gvdump\n");
    ASSERT_EQ(git({"init", "-q"}).code, 0);
    ASSERT_EQ(git({"config", "diff.gvdump.textconv", gvtest::built_program("gvdump")}).code, 0);
    ASSERT_EQ(git({"add", "-A"}).code, 0);
    ASSERT_EQ(git({"commit", "-qm", "worlds"}).code, 0);
  }
  // Runs in the top of the repository unless another folder is given; the settings are cut off
  // from the machine's.
  gvtest::Ran git(std::vector<std::string> args, const fs::path& in = {}) {
    args.insert(args.begin(), {"-c", "user.name=t", "-c", "user.email=t@example.org"});
    return gvtest::run(
        {"git", args, in.empty() ? repo_ : in, "", {"HOME=" + dir_.path().string(), "GIT_CONFIG_NOSYSTEM=1"}});
  }
  // Item 1's price (block 87, position 50) in a world of the repository.
  void set_price(const char* world, char price) {
    // Opened for reading and writing together, which keeps the file's contents; opening it for
    // writing alone would empty it.
    std::fstream f(repo_ / "worlds" / world / "QFHUPDAT.DAT", std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(86 * 2048 + 49);
    // Just the lowest byte comes from the argument, so prices here must stay from 0 to 127.
    const char bytes[4] = {price, 0, 0, 0};
    f.write(bytes, 4);
  }
  // The changed lines of a diff, per file: "worlds/fen/QFHUPDAT.DAT" -> "-...\n+...\n".
  static std::map<std::string, std::string> changes(const std::string& diff) {
    std::map<std::string, std::string> out;
    std::stringstream ss(diff);
    std::string line, file;
    while (std::getline(ss, line)) {
      // The prefix is 13 characters long and the path runs to the next space, so paths must not
      // contain spaces. Lines after it are filed under this path until the next header.
      if (line.rfind("diff --git a/", 0) == 0) file = line.substr(13, line.find(' ', 13) - 13);
      else if (line.size() > 1 && (line[0] == '-' || line[0] == '+') && line.rfind("---", 0) != 0 &&
               line.rfind("+++", 0) != 0)
        out[file] += line + "\n";
    }
    return out;
  }
  fs::path repo_;
};

TEST_F(GitWorldsTest, DiffLogAndShowGiveTheChangedFieldsOfEachWorld) {
  set_price("hollow", 77);
  set_price("fen", 99);
  const std::map<std::string, std::string> wanted = {{"worlds/fen/QFHUPDAT.DAT", "-  PRICE = 15\n+  PRICE = 99\n"},
                                                     {"worlds/hollow/QFHUPDAT.DAT", "-  PRICE = 15\n+  PRICE = 77\n"}};
  // From the top of the work tree and from a world's folder.
  for (const fs::path& from : {repo_, repo_ / "worlds" / "fen"}) {
    const gvtest::Ran d = git({"diff", "-U0"}, from);
    EXPECT_EQ(d.code, 0) << d.err;
    EXPECT_EQ(changes(d.out), wanted) << d.out << d.err;
  }
  ASSERT_EQ(git({"commit", "-qam", "prices"}).code, 0);
  // Three commands that show the same commit; each must give the same changed lines for both
  // worlds.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"log", "-p", "-U0", "-1"}, {"show", "-U0"}, {"diff", "-U0", "HEAD~1", "HEAD"}}) {
    const gvtest::Ran r = git(args, repo_ / "worlds");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(changes(r.out), wanted) << args[0] << "\n" << r.out << r.err;
    // Silence on stderr shows that layouts were found for each copy: a summary in their place
    // would bring a warning.
    EXPECT_EQ(r.err, "");
  }
}

// Worlds whose layouts differ: the copies git hands the driver away from
// their folders cannot be told apart. They get a summary of their blocks and
// a warning, and the diff goes on; a driver per world (--layouts) gives each
// its own.
TEST_F(GitWorldsTest, AWorldWhoseLayoutsCannotBeFoundNeverBreaksTheDiff) {
  {
    std::fstream f(repo_ / "worlds" / "fen" / "ZKT07-1.INF", std::ios::in | std::ios::out | std::ios::binary);
    // One byte is enough to make fen's layouts differ from hollow's, and then neither can be
    // chosen for a copy that might belong to either.
    f.seekp(3758 + 1);  // races, NUMBER: RUMBER
    f.write("R", 1);
  }
  // Committed apart from the prices, so the commit shown below holds changes to the update files
  // alone.
  ASSERT_EQ(git({"commit", "-qam", "fen's layouts"}).code, 0);
  set_price("hollow", 77);
  set_price("fen", 99);
  ASSERT_EQ(git({"commit", "-qam", "prices"}).code, 0);
  const gvtest::Ran shown = git({"show", "-U0"});
  EXPECT_EQ(shown.code, 0) << shown.err;
  const auto lines = changes(shown.out);
  // The diff must go on to the second file after the first one had no layouts.
  ASSERT_EQ(lines.size(), 2u) << shown.out;
  for (const auto& [file, changed] : lines) {
    // One line out and one in: the summary has a line per block, and block 87 is the one that
    // changed in each world.
    EXPECT_EQ(std::count(changed.begin(), changed.end(), '\n'), 2) << changed;
    EXPECT_EQ(changed.rfind("-block 87: item 1 \"Rusted Sword\": ", 0), 0u) << changed;
    EXPECT_NE(changed.find("\n+block 87: item 1 \"Rusted Sword\": "), std::string::npos) << changed;
  }
  // The text looked for ends inside the list of worlds, which leaves open which of the two is
  // named first.
  EXPECT_NE(shown.err.find("gvdump: warning: no layouts for QFHUPDAT.DAT (ZKT07-1.INF is neither in the file's "
                           "folder nor the current one, and the worlds of the work tree keep different ones "
                           "(worlds/"),
            std::string::npos)
      << shown.err;
  EXPECT_NE(shown.err.find("--layouts DIR"), std::string::npos) << shown.err;
  // A driver per world.
  spill(repo_ / ".gitattributes", "worlds/hollow/QFH*.DAT diff=hollow\nworlds/fen/QFH*.DAT diff=fen\n");
  for (const char* w : {"hollow", "fen"})
    ASSERT_EQ(git({"config", "diff." + std::string(w) + ".textconv",
                   gvtest::built_program("gvdump") + " --layouts worlds/" + w})
                  .code,
              0);
  // The same commit as before, now with each world read by its own layouts: field lines return and
  // the warning is gone.
  const gvtest::Ran each = git({"show", "-U0"});
  EXPECT_EQ(changes(each.out),
            (std::map<std::string, std::string>{{"worlds/fen/QFHUPDAT.DAT", "-  PRICE = 15\n+  PRICE = 99\n"},
                                                {"worlds/hollow/QFHUPDAT.DAT", "-  PRICE = 15\n+  PRICE = 77\n"}}))
      << each.out << each.err;
  EXPECT_EQ(each.err, "");
}

// A reader of the world's files that knows nothing but what gvdump --schema
// says of them: the framing, each kind's fields and forms. What it reads of
// every field of every record must be what the JSON dump holds.
namespace schema_reader {

using nlohmann::json;

// Reads a number stored lowest byte first by starting from the highest. The bytes FE FF, signed
// and of width 2, give 65534; the top bit is set, so 65536 is taken off and the result is -2.
int64_t number_at(const std::string& bytes, size_t at, int width, bool is_signed) {
  uint64_t v = 0;
  for (int i = width - 1; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(bytes[at + static_cast<size_t>(i)]);
  // The width check keeps the shift below 64 bits, where it would be undefined; at width 8 the
  // plain cast already gives the signed value.
  if (is_signed && width < 8 && (v >> (width * 8 - 1)) & 1)
    return static_cast<int64_t>(v) - (int64_t{1} << (width * 8));
  return static_cast<int64_t>(v);
}

// The dump's text form back into bytes: \xHH, \\, \", the middle dot for
// a line break, and every other character, each plus the character base.
std::string stored(const std::string& text, int base) {
  std::string out;
  // The sum is cut to one byte, so it wraps: with a base of 200 the letter A, 65, is stored as 265
  // - 256 = 9.
  auto plus = [base](int c) { return static_cast<char>((c + base) & 0xFF); };
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && text[i + 1] == 'x') {
      // A \xHH escape names the stored byte itself, so the base is not added to it.
      out += static_cast<char>(std::stoi(text.substr(i + 2, 2), nullptr, 16));
      // Three here and one from the loop step over the four characters of the escape.
      i += 3;
    } else if (text[i] == '\\') {
      // For an escaped backslash or quote, the character after the backslash is the one meant, and
      // it does get the base.
      out += plus(text[++i]);
    } else if (text.compare(i, 2, "\xC2\xB7") == 0) {
      // The middle dot is two bytes in UTF-8 but stands for a single stored byte, the line break
      // 10 plus the base; hence the extra step.
      out += plus(10);
      ++i;
    } else {
      out += plus(static_cast<uint8_t>(text[i]));
    }
  }
  return out;
}

// A text field's bytes as the dump gives them: the text, then what "rest" says.
std::string field_bytes(const json& f, int base, size_t width) {
  std::string b = stored(f["value"].get<std::string>(), base);
  const std::string rest = f["rest"].is_null() ? "" : f["rest"].get<std::string>();
  if (rest == "padded") {
    b += '\0';
    // Spaces fill up to the last byte, which the final resize makes zero. "Bob" padded in a width
    // of 8 becomes 42 6F 62 00 20 20 20 00.
    b.resize(width - 1, ' ');
  } else if (!rest.empty()) {
    b += '\0';
    // Skips the five characters of "tail " and reads runs separated by spaces, each a byte in hex
    // with an optional count: "41x3 0A" appends 41 41 41 0A.
    std::stringstream runs(rest.substr(5));
    for (std::string run; runs >> run;) {
      const size_t x = run.find('x');
      b.append(x == std::string::npos ? 1 : std::stoul(run.substr(x + 1)),
               static_cast<char>(std::stoi(run.substr(0, 2), nullptr, 16)));
    }
  }
  // What neither the text nor its rest mentions is zero, so the field is filled with zeros to its
  // full width.
  b.resize(width, '\0');
  return b;
}

// Every record start of a file, compared field by field with the dump's lines.
void read_file(const std::string& bytes, const json& file, const std::vector<json>& kinds,
               std::vector<json>::const_iterator& dumped, std::vector<json>::const_iterator end, size_t& fields_read) {
  const size_t size = file["block_size"];
  const json& start = file["record_start"];
  // Counts blocks from the schema's first one and reads whole blocks alone; an incomplete one at
  // the end of the file is left out.
  for (size_t n = file["first_block"]; n * size <= bytes.size(); ++n) {
    const size_t at = (n - 1) * size;
    // A block without the start value begins no record and has no line in the dump, so it must not
    // use one up.
    if (static_cast<uint8_t>(bytes[at + start["offset"].get<size_t>()]) != start["value"]) continue;
    const json* kind = nullptr;
    // A kind without a type fits each record start, which suits a file with a single kind; the
    // record_type entry is then not looked up at all.
    for (const json& k : kinds)
      if (!k.contains("type") ||
          static_cast<uint8_t>(bytes[at + file["record_type"]["offset"].get<size_t>()]) == k["type"])
        kind = &k;
    if (!kind) continue;
    ASSERT_NE(dumped, end) << "block " << n;
    // The iterator belongs to the caller and moves on with each record, so a second call for the
    // player file goes on where the update file ended. A record missing from the dump, or one too
    // many, makes the comparisons that follow fail.
    const json& r = *dumped++;
    SCOPED_TRACE(r.dump().substr(0, 120));
    const std::string block = bytes.substr(at, size);
    const int base = (*kind)["character_base"];
    EXPECT_EQ(r["kind"], (*kind)["kind"]);
    EXPECT_EQ(r["block"], n);
    EXPECT_EQ(r["number"], number_at(block, (*kind)["number"]["offset"], 2, true));
    // The name is compared just where the schema gives its place and characters are stored without
    // a shift.
    if ((*kind)["name"].contains("offset") && base == 0) {
      std::string name = block.substr((*kind)["name"]["offset"].get<size_t>());
      // A name ends at its first zero byte or at its greatest length. With no zero, find returns
      // the largest size_t, and the minimum picks the length.
      name = name.substr(0, std::min(name.find('\0'), (*kind)["name"]["at_most"].get<size_t>()));
      EXPECT_EQ(stored(r["name"], 0), name);
    }
    const json& fields = (*kind)["fields"];
    // from_field counts from 1, and the fields from there on appear in the dump as one joined
    // text. With from_field 4 there are three plain fields, and the record holds four entries.
    const size_t plain = kind->contains("text") ? (*kind)["text"]["from_field"].get<size_t>() - 1 : fields.size();
    ASSERT_EQ(r["fields"].size(), plain + (kind->contains("text") ? 1 : 0));
    for (size_t i = 0; i < plain; ++i) {
      const json& d = fields[i];
      const json& f = r["fields"][i];
      EXPECT_EQ(f["name"], d["name"]);
      const std::string form = d["form"];
      const size_t offset = d["offset"], width = d["width"];
      if (form == "unusable") {
        EXPECT_TRUE(f["value"].is_null());
      } else if (form == "text") {
        EXPECT_EQ(field_bytes(f, base, width), block.substr(offset, width)) << d["name"];
      } else {
        EXPECT_EQ(f["value"], number_at(block, offset, static_cast<int>(width), form == "signed")) << d["name"];
        // A field without a reference has no refers_to in the dump; it is compared as null with
        // what the schema then says.
        EXPECT_EQ(f.contains("refers_to") ? f["refers_to"]["kind"] : json(nullptr), d["refers_to"]) << d["name"];
      }
      ++fields_read;
    }
    if (kind->contains("text")) {
      const json& f = r["fields"][plain];
      EXPECT_EQ(f["name"], (*kind)["text"]["name"]);
      const size_t from = (*kind)["text"]["offset"];
      // Without a zero byte find returns npos, and the minimum turns that into the end of the
      // block.
      const size_t zero = std::min(block.find('\0', from), size);
      EXPECT_EQ(stored(f["value"], base), block.substr(from, zero - from));
      // The byte right after the closing zero is reported when it is not zero itself. Where the
      // text runs to the end of the block no such byte exists, and 0 stands for none.
      const char tail = zero + 1 < size ? block[zero + 1] : 0;
      // Writes the byte as two hex digits. The masks with 15 keep the index in range even where
      // char is signed and the shift brings in ones: E9 gives "tail E9".
      EXPECT_EQ(f["rest"], tail ? json("tail " + std::string(1, "0123456789ABCDEF"[(tail >> 4) & 15]) +
                                       "0123456789ABCDEF"[tail & 15])
                                : json(nullptr));
      ++fields_read;
    }
  }
}

}  // namespace schema_reader

TEST_F(GvdumpTest, AReaderDrivenOnlyByTheSchemaReadsEveryFieldAsTheDumpHoldsIt) {
  const auto schema = run_built(dir_.path(), "gvdump", "", {"--schema", world_.string()});
  ASSERT_EQ(schema.code, 0) << schema.err;
  const nlohmann::json s = nlohmann::json::parse(schema.out);
  const std::vector<std::string> faults = gvtest::schema_faults(s, schema_file("gvdump-schema.schema.json"));
  EXPECT_TRUE(faults.empty()) << faults.front();
  const auto json = run_built(world_, "gvdump", "", {"--format=json"});
  std::vector<nlohmann::json> records;
  for (const std::string& line : gvtest::lines(json.out)) records.push_back(nlohmann::json::parse(line));
  // One position runs through all dumped records, so the files must be read in the order the dump
  // writes them: update file, then players.
  auto next = records.cbegin();
  size_t fields = 0;
  schema_reader::read_file(slurp(world_ / "QFHUPDAT.DAT"), s["update_file"], s["update_file"]["kinds"], next,
                           records.cend(), fields);
  // The player file has a single kind, wrapped in a list here to fit read_file.
  schema_reader::read_file(slurp(world_ / "QFHUSERS.DAT"), s["player_file"], {s["player_file"]["kind"]}, next,
                           records.cend(), fields);
  // No line of the dump may be left over: each record written was also found through the schema.
  EXPECT_EQ(next, records.cend());
  // Guards against passing on nothing, as when a wrong schema makes the reader skip most fields.
  EXPECT_GT(fields, 3000u);
  // The game files and name lists it describes are the world's: every
  // game file's size is whole pages, every list whole records.
  for (const auto& g : s["game_files"])
    EXPECT_EQ(fs::file_size(world_ / g["name"].get<std::string>()) % g["page_size"].get<size_t>(), 0u) << g["name"];
  EXPECT_EQ(fs::file_size(world_ / "ZKT07-5.SRT") % s["name_lists"]["record_size"].get<size_t>(), 0u);
  EXPECT_EQ(fs::file_size(world_ / "ZKT07S5.IDX"), s["name_lists"]["index"]["size"].get<size_t>());
}

TEST_F(GvdumpTest, BadArgumentsAndMissingFiles) {
  EXPECT_EQ(run_built(world_, "gvdump", "", {"--colour"}).code, 64);
  const auto kind = run_built(world_, "gvdump", "", {"--kind", "dragons"});
  EXPECT_EQ(kind.code, 64);
  EXPECT_EQ(kind.err.rfind("gvdump: invalid value 'dragons' for --kind (races classes rooms ", 0), 0u) << kind.err;
  EXPECT_EQ(run_built(world_, "gvdump", "", {"--block", "x"}).code, 64);
  // Two operands are within the program's limit but have no meaning without --refs-to, so run
  // itself must refuse them.
  EXPECT_EQ(run_built(world_, "gvdump", "", {"a", "b"}).code, 64);
  // A missing update file is a failed run, not a usage error: it has a different exit code, the
  // file's name on stderr and nothing on stdout.
  fs::remove(world_ / "QFHUPDAT.DAT");
  const auto missing = run_built(world_, "gvdump", "");
  EXPECT_EQ(missing.code, 2);
  EXPECT_NE(missing.err.find("QFHUPDAT.DAT"), std::string::npos) << missing.err;
  EXPECT_EQ(missing.out, "");
}

}  // namespace
