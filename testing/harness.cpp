/*
 * Drives the platform layer from tests: keys are pushed into its queue, the code under test runs,
 * and the cells of its video memory are read back as text or attributes. The state is global to
 * the process, so reset_platform has to run before each test that uses it. The rest gives tests a
 * folder of their own and ways to compare files before and after.
 */
#include "testing/harness.h"

#include <sys/stat.h>
#include <unistd.h>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/clock.h"
#include "platform/cp437.h"
#include "platform/journal.h"
#include "platform/keyboard.h"
#include "platform/program.h"
#include "platform/video.h"
#include "terminal/session.h"

namespace gvtest {

namespace {
bool g_input_ends = true;

// Supplies no keys itself, since tests push them beforehand. It ends the program only when a real
// wait is asked for and the queue is empty; a poll with wait_ms 0 passes through.
void test_source(int wait_ms) {
  if (wait_ms > 0 && g_input_ends && platform::keys_waiting() == 0)
    platform::end_program(platform::kExitInputEnded, "input ended");
}
}  // namespace

void reset_platform() {
  platform::video_reset();
  platform::keyboard_reset();
  // Undoes a set_input_ends(false) left by an earlier test, so that call belongs after the reset.
  g_input_ends = true;
  platform::set_input_source(test_source);
  // 10:00:00.00, moving 10 ms on every reading so that every wait ends.
  platform::use_fake_clock(10 * 3'600'000, 10);
  terminal::terminal_start();
  // No journal held open from a test before, and its bound as a run has it.
  platform::reset_journal();
  platform::set_journal_limit(std::nullopt);
}

void set_input_ends(bool ends) { g_input_ends = ends; }

void type_keys(std::string_view bytes) {
  // char may be signed; the cast makes a byte such as 0x84 arrive as 132.
  for (const char b : bytes) platform::key_push(static_cast<uint8_t>(b));
}
void type_key(uint8_t code) { platform::key_push(code); }
void type_extended(uint8_t scan) { platform::key_push_extended(scan); }

// Stops at the right edge: 10 columns from column 78 give only 78 to 80. The result can hold more
// bytes than columns, as a character outside ASCII takes several in UTF-8.
std::string screen_text_at(int col, int row, int n) {
  std::string out;
  for (int c = col; c < col + n && c <= platform::kScreenCols; ++c)
    platform::append_utf8(out, platform::cp437_to_unicode(cell_char(c, row)));
  return out;
}

std::string screen_row(int row) { return screen_text_at(1, row, platform::kScreenCols); }

std::string screen_row_trimmed(int row) {
  std::string s = screen_row(row);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Columns and rows count from 1 and the array from 0. Nothing checks the range here, so callers
// must stay on the screen.
uint8_t cell_char(int col, int row) { return platform::video().cells[row - 1][col - 1].ch; }
uint8_t cell_attr(int col, int row) { return platform::video().cells[row - 1][col - 1].attr; }
int cell_fg(int col, int row) { return platform::attr_foreground(cell_attr(col, row)); }
int cell_bg(int col, int row) { return platform::attr_background(cell_attr(col, row)); }
bool cell_blink(int col, int row) { return platform::attr_blink(cell_attr(col, row)); }

std::string screen_dump() {
  std::string out;
  for (int r = 1; r <= platform::kScreenRows; ++r) {
    char label[8];
    std::snprintf(label, sizeof label, "%2d|", r);
    out += label + screen_row_trimmed(r) + "\n";
  }
  return out;
}

ScratchDir::ScratchDir() {
  // mkdtemp writes the real name over the six X in place, so it needs this string's own writable
  // buffer, and pattern holds the path afterwards.
  std::string pattern = (std::filesystem::temp_directory_path() / "gvtest-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed in " + pattern);
  path_ = pattern;
}

// The loop body widens a folder's permissions before the iterator's next step goes down into it,
// so a folder that was unreadable can be entered.
ScratchDir::~ScratchDir() {
  std::error_code ec;
  // Read-only files and folders made by a test must not stop the clean-up.
  for (auto& e : std::filesystem::recursive_directory_iterator(path_, ec))
    std::filesystem::permissions(e.path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(path_, ec);
}

TempDir::TempDir() : previous_(std::filesystem::current_path()) { std::filesystem::current_path(dir_.path()); }

// This body runs before dir_ is destroyed, so the process has left the folder by the time it is
// removed.
TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::current_path(previous_, ec);
}

void write_file(const std::string& name, std::string_view bytes) {
  std::ofstream f(name, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!f) throw std::runtime_error("cannot write " + name);
}

bool EntryState::operator==(const EntryState& o) const {
  // timespec is a C struct without operator==, so both its fields are compared.
  const auto same = [](const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; };
  return bytes == o.bytes && mode == o.mode && same(modified, o.modified) && same(changed, o.changed);
}

// Goes one level deep. lstat describes a symbolic link itself and not its target, and only regular
// files have bytes recorded. Access times are left out, since reading the files here can move
// them.
std::map<std::string, EntryState> folder_state(const std::filesystem::path& dir) {
  std::map<std::string, EntryState> out;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    struct stat st {};
    if (::lstat(e.path().c_str(), &st) != 0) continue;
    EntryState& s = out[e.path().filename().string()];
    s.mode = st.st_mode;
    s.modified = st.st_mtim;
    s.changed = st.st_ctim;
    if (S_ISREG(st.st_mode)) s.bytes = read_file(e.path().string());
  }
  return out;
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string read_file(const std::string& name) {
  std::ifstream f(name, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// "centre 12 in 20" becomes "centre_12_in_20". Texts that differ only in punctuation give the same
// name, so the descriptions in one suite must differ in more than that.
std::string case_name(std::string_view text) {
  std::string name(text);
  for (char& ch : name)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return name.empty() ? "empty" : name;
}

}  // namespace gvtest
