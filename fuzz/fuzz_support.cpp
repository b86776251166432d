/*
 * Turns one fuzz input into files and key presses, on a platform set up afresh to receive them. An
 * InputRun comes first: it resets the platform and moves into the scratch folder, whose path
 * g_folder keeps for the life of the process. A Reader then walks the input's bytes, read_sections
 * gathers them into file images, and write_present puts those on disk under their shapes' names,
 * so a run must be alive by then. push_keys queues keys for the code under test, and input_ends
 * stops a wait once they are used up.
 */
#include "fuzz/fuzz_support.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/video.h"
#include "terminal/session.h"

namespace fuzz {

namespace {

namespace scan = platform::scan;

constexpr uint8_t kEsc = 27;

// Only a positive wait on an empty buffer ends the program; a call with wait_ms 0 returns, so
// polling for a key goes on.
void input_ends(int wait_ms) {
  if (wait_ms > 0 && platform::keys_waiting() == 0) platform::end_program(platform::kExitInputEnded, "input ended");
}

std::filesystem::path g_folder;

void remove_folder() {
  // The error_code overloads matter here: an exception leaving an atexit handler would terminate
  // the process.
  std::error_code ec;
  std::filesystem::current_path(std::filesystem::temp_directory_path(ec), ec);
  std::filesystem::remove_all(g_folder, ec);
}

// One folder per process, made at the first input and removed at exit (a
// crash leaves it behind in $TMPDIR, named gvfuzz-...).
void enter_empty_folder() {
  if (g_folder.empty()) {
    std::string pattern = (std::filesystem::temp_directory_path() / "gvfuzz-XXXXXX").string();
    // mkdtemp replaces the X's in place, so pattern holds the folder's real name afterwards.
    if (!mkdtemp(pattern.data())) fail("cannot make a scratch folder in " + pattern);
    g_folder = pattern;
    std::atexit(remove_folder);
  }
  std::filesystem::current_path(g_folder);
  for (const auto& e : std::filesystem::directory_iterator(g_folder)) std::filesystem::remove_all(e.path());
}

constexpr Key plain(uint8_t c) { return {false, c}; }
constexpr Key ext(uint8_t c) { return {true, c}; }

// The order and size decide which key an input byte means: with 36 entries, bytes 1 and 37 both
// give Down. Any change here gives saved inputs other keys.
constexpr auto kEditorKeys = std::to_array<Key>({
    ext(scan::Up),   ext(scan::Down),  ext(scan::PgUp), ext(scan::PgDn), ext(scan::Home), ext(scan::End),
    ext(scan::Left), ext(scan::Right), ext(scan::Ins),  ext(scan::Del),  ext(scan::F1),   ext(scan::F2),
    ext(scan::F3),   ext(scan::F4),    ext(scan::F5),   ext(scan::F8),   plain(' '),      plain('G'),
    plain('Q'),      plain(kEsc),      plain(13),       plain(8),        plain('0'),      plain('1'),
    plain('7'),      plain('9'),       plain('-'),      plain('$'),      plain('F'),      plain('a'),
    plain('|'),      plain(250),       plain(254),      plain(200),      plain('~'),      plain(1),
});

constexpr auto kPickerKeys = std::to_array<Key>({
    plain('A'),      plain('B'),     plain('C'),      plain('D'),      plain('E'),       plain('F'),      plain('G'),
    plain('H'),      plain('I'),     plain('J'),      plain('K'),      plain('L'),       plain('M'),      plain('N'),
    plain('O'),      plain('P'),     plain('Q'),      plain('R'),      plain('S'),       plain('T'),      plain('U'),
    plain('V'),      plain('W'),     plain('X'),      plain('Y'),      plain('z'),       ext(scan::Home), ext(scan::Up),
    ext(scan::PgUp), ext(scan::End), ext(scan::Down), ext(scan::PgDn), ext(scan::Right), ext(scan::Left), plain(kEsc),
    plain('1'),      ext(scan::F1),
});

}  // namespace

InputRun::InputRun() : previous_(std::filesystem::current_path()) {
  platform::video_reset();
  platform::keyboard_reset();
  platform::set_input_source(input_ends);
  platform::use_fake_clock(10 * 3'600'000, 10);
  terminal::terminal_start();
  enter_empty_folder();
}

// Uses the error_code overload because a destructor that throws terminates the process. The
// folder's files stay until the next run empties it.
InputRun::~InputRun() {
  std::error_code ec;
  std::filesystem::current_path(previous_, ec);
}

uint8_t Reader::byte() {
  if (left_ == 0) return 0;
  --left_;
  return *data_++;
}

uint16_t Reader::u16() {
  // Read in its own statement because the operands of | have no fixed order; the bytes 1, 2 must
  // give 0x0201.
  const uint8_t lo = byte();
  return static_cast<uint16_t>(lo | (byte() << 8));
}

std::string_view Reader::take(size_t n) {
  n = std::min(n, left_);
  std::string_view out(reinterpret_cast<const char*>(data_), n);
  data_ += n;
  left_ -= n;
  return out;
}

std::vector<FileImage> read_sections(Reader& in, std::span<const FileShape> shapes) {
  std::vector<FileImage> files(shapes.size());
  while (in.left() > 0) {
    const size_t f = in.byte() % shapes.size();
    const size_t size = shapes[f].record_size;
    // A length above the record size is cut to it, and the next section starts right after the
    // bytes taken: length 5 for a 3-byte record takes 3.
    const size_t wanted = std::min<size_t>(in.u16(), size);
    const std::string_view bytes = in.take(wanted);
    // Set even when no bytes follow, so a section of length 0 still makes its file.
    files[f].present = true;
    files[f].bytes += bytes;
    // Whole records get their zeros; the one the input cuts short stays short.
    if (bytes.size() == wanted) files[f].bytes.append(size - wanted, '\0');
  }
  return files;
}

void write_present(std::span<const FileImage> files, std::span<const FileShape> shapes) {
  for (size_t f = 0; f < files.size() && f < shapes.size(); ++f)
    if (files[f].present) write_file(shapes[f].name, files[f].bytes);
}

void write_file(const std::string& name, std::string_view bytes) {
  std::ofstream f(name, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!f) fail("cannot write " + name);
}

// A file that does not open adds nothing to ss, so a missing file and an empty one look the same
// to the caller.
std::string read_file(const std::string& name) {
  std::ifstream f(name, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

std::span<const Key> editor_keys() { return kEditorKeys; }
std::span<const Key> picker_keys() { return kPickerKeys; }

void push_keys(std::string_view bytes, std::span<const Key> table) {
  for (const char c : bytes) {
    // The cast keeps bytes from 128 up positive where char is signed: 200 % 36 picks entry 20,
    // plain(13). The table must not be empty.
    const Key& k = table[static_cast<unsigned char>(c) % table.size()];
    if (k.extended) platform::key_push_extended(k.code);
    else platform::key_push(k.code);
  }
}

// Aborts instead of throwing, so no handler around the code under test can swallow a failed check.
void fail(const std::string& what) {
  std::fprintf(stderr, "fuzz: %s\n", what.c_str());
  std::abort();
}

}  // namespace fuzz
