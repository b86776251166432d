// gvdiff and gvmerge as a user runs them: worlds changed with gvload (and
// their runs changed by hand), compared, merged, and merged by git.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <map>
#include <optional>
#include <sstream>

#include "testing/harness.h"
#include "testing/programs.h"

namespace {

namespace fs = std::filesystem;
using gvtest::run_built;

std::string slurp(const fs::path& p) { return gvtest::read_file(p.string()); }
void spill(const fs::path& p, std::string_view bytes) { gvtest::write_file(p.string(), bytes); }

// The struct starts zeroed and the result of stat is not checked, so a missing file yields time
// zero.
timespec modified(const fs::path& p) {
  struct stat st {};
  stat(p.c_str(), &st);
  return st.st_mtim;
}
bool same_time(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

// A byte of a file set in place.
void poke(const fs::path& file, size_t at, char byte) {
  // Opening for both reading and writing keeps the contents; a stream opened for output alone
  // would empty the file.
  std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
  f.seekp(static_cast<std::streamoff>(at));
  f.write(&byte, 1);
}

// Blocks a and b of a file change places.
void swap_blocks(const fs::path& file, int32_t a, int32_t b) {
  std::string bytes = slurp(file);
  // Blocks are numbered from 1 and take 2048 bytes, so block 89 starts at 88 * 2048 = 180224.
  // Block a is copied before it is overwritten, and equal lengths keep the second offset valid.
  const size_t x = static_cast<size_t>(a - 1) * 2048, y = static_cast<size_t>(b - 1) * 2048;
  const std::string block_a = bytes.substr(x, 2048);
  bytes.replace(x, 2048, bytes.substr(y, 2048));
  bytes.replace(y, 2048, block_a);
  spill(file, bytes);
}

// Setting this byte to 0 makes a block start no record, which is how the tests take a record away
// without a tool that removes one.
constexpr size_t kMarker = 5;  // a block's record start marker

class WorldsTest : public ::testing::Test {
 protected:
  // Copies the sample on the first call for a name; a later call returns the same folder with its
  // changes.
  fs::path world(const std::string& name) {
    const fs::path w = dir_.path() / name;
    if (!fs::exists(w)) gvtest::copy_sample_world(w);
    return w;
  }
  // sed-like edits of the world's dump, loaded back with gvload: the first
  // FROM (after "\nplayer 1 " for one that begins "player 1: ").
  void edit(const fs::path& w, const std::vector<std::pair<std::string, std::string>>& changes) {
    // Takes the dump, replaces each FROM in turn and loads the whole text back, so a later change
    // sees the earlier ones. An ASSERT that fails here ends only this helper, not the test that
    // called it.
    std::string text = run_built(w, "gvdump").out;
    for (auto [from, to] : changes) {
      size_t after = 0;
      if (from.rfind("player 1: ", 0) == 0) {
        // Cuts the 10-character prefix and starts the search at player 1's header. With FROM "
        // GOLD = " and TO "  GOLD = 1" a digit is put in front of the amount: 250 would become
        // 1250.
        from = from.substr(10);
        after = text.find("\nplayer 1 ");
      }
      const size_t at = text.find(from, after);
      ASSERT_NE(at, std::string::npos) << from;
      text.replace(at, from.size(), to);
    }
    const gvtest::Ran r = run_built(w, "gvload", text);
    ASSERT_EQ(r.code, 0) << r.err;
  }
  gvtest::ScratchDir dir_;
};

// The newline at the end is part of the match, so a price of 150 is not taken for 15. The first
// such line in the sample dump belongs to item 1 in block 87, which the expected texts name.
const std::pair<std::string, std::string> kPrice20{"  PRICE = 15\n", "  PRICE = 20\n"};
const std::pair<std::string, std::string> kPrice77{"  PRICE = 15\n", "  PRICE = 77\n"};
const std::pair<std::string, std::string> kBlunt{"  NAME = \"Rusted Sword\"\n", "  NAME = \"Blunt Sword\"\n"};

TEST_F(WorldsTest, GvdiffListsChangedFieldsRecordsOnOneSideAndMovedRecords) {
  const fs::path a = world("a"), b = world("b");
  // Two untouched copies come first: the 0 and the empty output show that what is listed later
  // comes from the changes below.
  const gvtest::Ran same = run_built(dir_.path(), "gvdiff", "", {"a", "b"});
  EXPECT_EQ(same.code, 0) << same.err;
  EXPECT_EQ(same.out, "");
  // Edited before any bytes are moved or zeroed, since edit() runs gvdump and gvload on the world
  // and they should see it whole.
  edit(b, {kPrice77, kBlunt});
  swap_blocks(b / "QFHUPDAT.DAT", 89, 90);            // two items change places
  poke(a / "QFHUPDAT.DAT", 140 * 2048 + kMarker, 0);  // A's block 141 starts no record: only in B
  poke(b / "QFHUPDAT.DAT", 3 * 2048 + kMarker, 0);    // B's block 4 neither: only in A
  const gvtest::Ran r = run_built(dir_.path(), "gvdiff", "", {"a", "b"});
  EXPECT_EQ(r.code, 1) << r.err;
  const std::string dump_a = run_built(a, "gvdump").out;
  auto header = [&](int32_t block, const std::string& dump) {
    // Finds the end of the header by its block number, with the newline so that 4 cannot match
    // part of another number, and steps back to the start of that line.
    const size_t end = dump.find(" at block " + std::to_string(block) + "\n");
    return dump.substr(dump.rfind('\n', end) + 1, end - dump.rfind('\n', end) - 1);
  };
  const std::string dump_b = run_built(b, "gvdump").out;
  const std::string at89 = header(89, dump_a), at90 = header(90, dump_a);
  // A's records come in file order, by blocks 4, 87, 89 and 90, and B's extra record last. Item 1
  // goes by A's name on both of its lines although B renamed it. Block 4's header has to come from
  // A's dump and block 141's from B's, as the other side no longer starts a record there.
  EXPECT_EQ(r.out, "only in A: " + header(4, dump_a) + " at block 4\n" +
                       "item 1 \"Rusted Sword\": NAME: \"Rusted Sword\" -> \"Blunt Sword\"\n"
                       "item 1 \"Rusted Sword\": PRICE: 15 -> 77\n" +
                       at89 + ": moved from block 89 to block 90\n" + at90 + ": moved from block 90 to block 89\n" +
                       "only in B: " + header(141, dump_b) + " at block 141\n")
      << r.out;
  // Two update files with their layouts, as git would hand them.
  fs::copy(b / "QFHUPDAT.DAT", dir_.path() / "x_QFHUPDAT.DAT");
  // The copied file lies outside a world folder, so its layouts come from --layouts. The output
  // equals the folder run because the player files do not differ.
  const gvtest::Ran files =
      run_built(dir_.path(), "gvdiff", "", {"--layouts", "a", "a/QFHUPDAT.DAT", "x_QFHUPDAT.DAT"});
  EXPECT_EQ(files.code, 1) << files.err;
  EXPECT_EQ(files.out, r.out);
  // One operand, a folder with a file, and a folder with a path that does not exist are each
  // refused as wrong usage.
  EXPECT_EQ(run_built(dir_.path(), "gvdiff", "", {"a"}).code, 64);
  EXPECT_EQ(run_built(dir_.path(), "gvdiff", "", {"a", "x_QFHUPDAT.DAT"}).code, 64);
  EXPECT_EQ(run_built(dir_.path(), "gvdiff", "", {"a", "nowhere"}).code, 64);
}

TEST_F(WorldsTest, GvdiffAsLoadMakesEveryRecordBothHoldBsOwn) {
  const fs::path a = world("a"), b = world("b");
  edit(b, {kPrice77,
           kBlunt,
           {"player 1: "
            "  GOLD = ",
            "  GOLD = 1"}});
  // A texts record whose text grows, and one whose text shrinks.
  edit(b, {{"  TEXT = \"Turn back.\"\n", "  TEXT = \"Turn back, traveller, for the fen takes what it finds.\"\n"}});
  swap_blocks(b / "QFHUPDAT.DAT", 89, 90);
  const gvtest::Ran text = run_built(dir_.path(), "gvdiff", "", {"--as-load", "a", "b"});
  EXPECT_EQ(text.code, 1) << text.err;
  EXPECT_EQ(text.out.rfind("# gvdump 1\n", 0), 0u) << text.out;
  // Only the changed fields follow the header, and it gives the block that item 1 has in A.
  EXPECT_NE(text.out.find("\nitem 1 \"Rusted Sword\" at block 87\n  NAME = \"Blunt Sword\"\n  PRICE = 77\n"),
            std::string::npos)
      << text.out;
  const gvtest::Ran load = run_built(a, "gvload", text.out);
  ASSERT_EQ(load.code, 0) << load.err << text.out.substr(0, 2000);
  // What is left: the two records that moved.
  const gvtest::Ran after = run_built(dir_.path(), "gvdiff", "", {"a", "b"});
  EXPECT_EQ(after.code, 1);
  std::stringstream lines(after.out);
  int moved = 0;
  for (std::string line; std::getline(lines, line);) {
    EXPECT_NE(line.find(": moved from block "), std::string::npos) << line;
    ++moved;
  }
  EXPECT_EQ(moved, 2);
}

TEST_F(WorldsTest, GvmergeAppliesTheirChangesToOursInPlaceAndKeepsItsDate) {
  const fs::path base = world("base"), ours = world("ours"), theirs = world("theirs");
  // The two sides touch different fields of item 1, so both changes can be kept although they
  // share a block.
  edit(ours, {kPrice20});
  edit(theirs, {kBlunt,
                {"player 1: "
                 "  GOLD = ",
                 "  GOLD = 1"}});
  // Taken after the edits, so that only the merge lies between this reading and the later one.
  const timespec update_time = modified(ours / "QFHUPDAT.DAT"), users_time = modified(ours / "QFHUSERS.DAT");
  const gvtest::Ran r = run_built(dir_.path(), "gvmerge", "", {"base", "ours", "theirs"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "Merged 1 field into 1 block of QFHUPDAT.DAT.\nMerged 1 field into 1 block of QFHUSERS.DAT.\n"
                   "Names or numbers changed: run gvsort to bring the name lists up to date.\n");
  EXPECT_TRUE(same_time(modified(ours / "QFHUPDAT.DAT"), update_time));
  EXPECT_TRUE(same_time(modified(ours / "QFHUSERS.DAT"), users_time));
  // THEIRS is compared with the merged OURS: the one difference left is the price OURS had set, so
  // the name and the gold both came across.
  const gvtest::Ran left = run_built(dir_.path(), "gvdiff", "", {"theirs", "ours"});
  EXPECT_EQ(left.out, "item 1 \"Blunt Sword\": PRICE: 15 -> 20\n");
  // Again: nothing more to do.
  const gvtest::Ran again = run_built(dir_.path(), "gvmerge", "", {"base", "ours", "theirs"});
  EXPECT_EQ(again.code, 0) << again.err;
  EXPECT_EQ(again.out, "Nothing to merge: OURS holds every change of THEIRS.\n");
}

TEST_F(WorldsTest, GvmergeListsEachConflictOnceAndWritesNothingUnlessTold) {
  const fs::path base = world("base"), ours = world("ours"), theirs = world("theirs");
  edit(ours, {kPrice20});
  // The price is changed on both sides, from 15 to 20 and to 77, and conflicts. The name is
  // changed by THEIRS alone and does not, yet it must not be written either while a conflict
  // stands.
  edit(theirs, {kPrice77, kBlunt});
  poke(theirs / "QFHUPDAT.DAT", 3 * 2048 + kMarker, 0);  // THEIRS's block 4 starts no record now
  const std::string before = slurp(ours / "QFHUPDAT.DAT");
  const gvtest::Ran r = run_built(dir_.path(), "gvmerge", "", {"base", "ours", "theirs"});
  EXPECT_EQ(r.code, 1);
  const std::string record_4 = "message 2 \"Fog on the Fen\" at block 4: THEIRS no longer holds it, OURS does";
  const std::string price = "item 1 \"Rusted Sword\" at block 87: PRICE: base 15, ours 20, theirs 77";
  EXPECT_EQ(r.out, record_4 + "\n" + price + "\n");
  EXPECT_EQ(r.err,
            "gvmerge: 2 conflicts: nothing written (--ours, --theirs, or --resolve TEXT with the chosen values)\n");
  EXPECT_TRUE(slurp(ours / "QFHUPDAT.DAT") == before);
  // THEIRS wins the field, but gvmerge removes no record.
  const gvtest::Ran theirs_win = run_built(dir_.path(), "gvmerge", "", {"--theirs", "base", "ours", "theirs"});
  EXPECT_EQ(theirs_win.code, 1);
  EXPECT_EQ(theirs_win.out, record_4 + "\n" + price + ": THEIRS taken\n");
  EXPECT_TRUE(slurp(ours / "QFHUPDAT.DAT") == before);
  // A text with the chosen value; OURS keeps its record.
  spill(dir_.path() / "chosen.txt", "item 1 \"Rusted Sword\" at block 87\n  PRICE = 30\n");
  const gvtest::Ran chosen =
      run_built(dir_.path(), "gvmerge", "", {"--ours", "--resolve", "chosen.txt", "base", "ours", "theirs"});
  EXPECT_EQ(chosen.code, 0) << chosen.err;
  // Compares what comes before the first "Merged", so the count lines after the decisions are not
  // tested here.
  EXPECT_EQ(chosen.out.substr(0, chosen.out.find("Merged")),
            record_4 + ": OURS kept\n" + price + ": the text's value\n");
  // This run did write: the price is the text's 30, and the name that THEIRS alone had changed
  // came in as well, even with --ours, which decides conflicts only.
  const gvtest::Ran left = run_built(dir_.path(), "gvdiff", "", {"base", "ours"});
  EXPECT_EQ(left.out, "item 1 \"Rusted Sword\": NAME: \"Rusted Sword\" -> \"Blunt Sword\"\n"
                      "item 1 \"Rusted Sword\": PRICE: 15 -> 30\n");
  // A text's own errors name their lines.
  spill(dir_.path() / "bad.txt", "item 1 \"Rusted Sword\" at block 87\n  PRICE = lots\n");
  // The bad value stands on the second line of the text, hence the 2 in the expected message.
  const gvtest::Ran bad =
      run_built(dir_.path(), "gvmerge", "", {"--ours", "--resolve", "bad.txt", "base", "ours", "theirs"});
  EXPECT_EQ(bad.code, 1);
  EXPECT_NE(bad.err.find("bad.txt:2: PRICE: \"lots\" is not a number"), std::string::npos) << bad.err;
}

TEST_F(WorldsTest, GvmergeWaitsForNoWriterOfOurs) {
  const fs::path base = world("base"), ours = world("ours"), theirs = world("theirs");
  // A single change without a conflict, so the lock is the one thing that can stop the merge.
  edit(theirs, {kPrice77});
  const std::string before = slurp(ours / "QFHUPDAT.DAT");
  // Held in an optional so that it can be released right after the run, before the checks. The
  // text given to it names the holder, and the error must repeat that name.
  std::optional<gvtest::WorldLockHeld> lock;
  lock.emplace(ours, "gvedit 4242\n");
  const gvtest::Ran r = run_built(dir_.path(), "gvmerge", "", {"base", "ours", "theirs"});
  lock.reset();
  EXPECT_EQ(r.code, 73) << r.err;
  EXPECT_NE(r.err.find("gvedit"), std::string::npos) << r.err;
  EXPECT_TRUE(slurp(ours / "QFHUPDAT.DAT") == before);
}

// gvmerge as git's merge driver, configured as docs/dump.md says.
TEST_F(WorldsTest, GitMergesTwoBranchesOfAWorldFieldByField) {
  const fs::path repo = dir_.path() / "repo";
  fs::create_directories(repo / "worlds");
  gvtest::copy_sample_world(repo / "worlds" / "hollow");
  // Takes the arguments by value because the identity options go in front of them. HOME in the
  // scratch folder and GIT_CONFIG_NOSYSTEM keep the settings of the user and the machine out of
  // the test.
  auto git = [&](std::vector<std::string> args) {
    args.insert(args.begin(), {"-c", "user.name=t", "-c", "user.email=t@example.org"});
    return gvtest::run({"git", args, repo, "", {"HOME=" + dir_.path().string(), "GIT_CONFIG_NOSYSTEM=1"}});
  };
  // The attributes only name the driver; git runs it once the config below defines
  // merge.gvmerge.driver.
  spill(repo / ".gitattributes", "QFHUPDAT.DAT diff=gvdump merge=gvmerge\nQFHUSERS.DAT diff=gvdump merge=gvmerge\n");
  // Leaves the tools' side files out of "add -A"; they would also show up in the empty status the
  // test expects at the end.
  spill(repo / ".gitignore", "ZKT07.LCK\n*.gvdate\n*.gvnew-*\nZKT07.JNL\n");
  ASSERT_EQ(git({"init", "-q", "-b", "main"}).code, 0);
  ASSERT_EQ(git({"config", "merge.gvmerge.name", "Grimvale worlds, record by record"}).code, 0);
  // Git fills in %O, %A and %B with temporary files for base, ours and theirs, and %P with the
  // path in the repository. It takes the merged result from %A, and exit code 0 means there was no
  // conflict.
  ASSERT_EQ(git({"config", "merge.gvmerge.driver", gvtest::built_program("gvmerge") + " --path %P %O %A %B"}).code, 0);
  ASSERT_EQ(git({"config", "diff.gvdump.textconv", gvtest::built_program("gvdump")}).code, 0);
  ASSERT_EQ(git({"add", "-A"}).code, 0);
  ASSERT_EQ(git({"commit", "-qm", "world"}).code, 0);
  const fs::path w = repo / "worlds" / "hollow";
  ASSERT_EQ(git({"checkout", "-qb", "names"}).code, 0);
  edit(w, {kBlunt,
           {"player 1: "
            "  GOLD = ",
            "  GOLD = 1"}});
  ASSERT_EQ(git({"commit", "-qam", "names"}).code, 0);
  ASSERT_EQ(git({"checkout", "-q", "main"}).code, 0);
  // Made on main after leaving the other branch, so both branches change the same block of the
  // same file, in different fields.
  edit(w, {kPrice20});
  ASSERT_EQ(git({"commit", "-qam", "prices"}).code, 0);
  const gvtest::Ran merged = git({"merge", "-q", "--no-edit", "names"});
  EXPECT_EQ(merged.code, 0) << merged.out << merged.err;
  // The dump must show both changes at once: the name from the branch and the price from main.
  const std::string dump = run_built(w, "gvdump").out;
  EXPECT_NE(dump.find("item 1 \"Blunt Sword\" at block 87\n"), std::string::npos);
  EXPECT_NE(dump.find("  PRICE = 20\n"), std::string::npos);
  EXPECT_EQ(git({"status", "--porcelain"}).out, "");

  // Both branches change the price: git stops, the conflict is listed, and
  // the world is OURS's until it is resolved.
  ASSERT_EQ(git({"checkout", "-qb", "cheap"}).code, 0);
  edit(w, {{"  PRICE = 20\n", "  PRICE = 5\n"}});
  ASSERT_EQ(git({"commit", "-qam", "cheap"}).code, 0);
  ASSERT_EQ(git({"checkout", "-q", "main"}).code, 0);
  edit(w, {{"  PRICE = 20\n", "  PRICE = 90\n"}});
  ASSERT_EQ(git({"commit", "-qam", "dear"}).code, 0);
  const gvtest::Ran conflict = git({"merge", "--no-edit", "cheap"});
  EXPECT_NE(conflict.code, 0);
  EXPECT_NE((conflict.out + conflict.err).find("item 1 \"Blunt Sword\" at block 87: PRICE: base 20, ours 90, theirs 5"),
            std::string::npos)
      << conflict.out << conflict.err;
  EXPECT_NE(run_built(w, "gvdump").out.find("  PRICE = 90\n"), std::string::npos);
  // Resolved by hand from git's stages, THEIRS winning.
  for (const char* stage : {"1", "3"}) {
    const gvtest::Ran shown = git({"show", std::string(":") + stage + ":worlds/hollow/QFHUPDAT.DAT"});
    spill(dir_.path() / (std::string("stage") + stage + "_QFHUPDAT.DAT"), shown.out);
  }
  // Two files with a folder between them is refused before anything is merged.
  const gvtest::Ran resolved = gvtest::run({gvtest::built_program("gvmerge"),
                                            {"--theirs", (dir_.path() / "stage1_QFHUPDAT.DAT").string(),
                                             "worlds/hollow", (dir_.path() / "stage3_QFHUPDAT.DAT").string()},
                                            repo});
  EXPECT_EQ(resolved.code, 64) << resolved.err;  // three files or three folders
  const gvtest::Ran by_file =
      gvtest::run({gvtest::built_program("gvmerge"),
                   {"--theirs", "--path", "worlds/hollow/QFHUPDAT.DAT", (dir_.path() / "stage1_QFHUPDAT.DAT").string(),
                    "worlds/hollow/QFHUPDAT.DAT", (dir_.path() / "stage3_QFHUPDAT.DAT").string()},
                   repo});
  EXPECT_EQ(by_file.code, 0) << by_file.err << by_file.out;
  EXPECT_NE(run_built(w, "gvdump").out.find("  PRICE = 5\n"), std::string::npos);
  ASSERT_EQ(git({"add", "worlds/hollow/QFHUPDAT.DAT"}).code, 0);
  // With the file added, this commit concludes the merge that git had stopped.
  ASSERT_EQ(git({"commit", "-qm", "merged"}).code, 0);
  EXPECT_EQ(git({"status", "--porcelain"}).out, "");
}

}  // namespace
