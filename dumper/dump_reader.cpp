/*
 * Turns gvdump's text back into records and fields, leaving the values as written. TextLines cuts
 * the input into lines. read_dump takes them one by one, tells field lines from first lines by a
 * two-space indent, and passes each parsed part, or the line's error, to the callbacks in
 * DumpParts. A line is a view into the reader's own storage, so whatever must outlast the next
 * call to next() is copied. read_text_file stands apart and loads a whole text at once.
 */
#include "dumper/dump_reader.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

#include "fields/names.h"
#include "fields/text_form.h"
#include "platform/dosfile.h"
#include "platform/program.h"

namespace dumper {

namespace {

namespace fs = std::filesystem;

constexpr size_t kChunk = 64 * 1024;  // read at a time

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// The type of out sets the range: 32768 fails for an int16_t. The end check refuses leftovers, as
// in "87x".
template <typename T>
bool whole_number(std::string_view s, T& out) {
  if (s.empty()) return false;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && end == s.data() + s.size();
}

// KIND NUMBER "NAME" at block N
bool read_header(std::string_view line, TextRecord& r, std::string& error) {
  const size_t space = line.find(' ');
  r.kind = fields::kind_of_word(line.substr(0, space));
  if (space == std::string_view::npos || !r.kind) {
    error = "not a record's first line (KIND NUMBER \"NAME\" at block N): " + std::string(line.substr(0, 40));
    return false;
  }
  std::string_view rest = line.substr(space + 1);
  const size_t number_end = rest.find(' ');
  if (!whole_number(rest.substr(0, number_end), r.number) || number_end == std::string_view::npos) {
    error = "a record number from -32768 to 32767 must follow the kind";
    return false;
  }
  rest = rest.substr(number_end + 1);
  const fields::Unquoted name = fields::unquote(rest, 0, 0);
  if (!name.ok) {
    error = "the record's name: " + name.error;
    return false;
  }
  constexpr std::string_view kAt = " at block ";
  rest = rest.substr(name.end);
  if (rest.substr(0, kAt.size()) != kAt || !whole_number(trimmed(rest.substr(kAt.size())), r.block) || r.block < 1) {
    error = "the record's first line ends with \"at block N\"";
    return false;
  }
  return true;
}

//   NAME = VALUE  -> note
bool read_field(std::string_view line, TextField& f, std::string& error) {
  std::string_view rest;
  // A quoted name may itself contain " = "; a bare one ends at the first " = ".
  if (!line.empty() && line.front() == '"') {
    const fields::Unquoted name = fields::unquote(line, 0, 0);
    if (!name.ok) {
      error = "the field's name: " + name.error;
      return false;
    }
    f.name = name.stored;
    rest = line.substr(name.end);
    if (rest.substr(0, 3) != " = ") {
      error = "\" = \" must follow the field's name";
      return false;
    }
    rest.remove_prefix(3);
  } else {
    const size_t eq = line.find(" = ");
    // "PRICE =" with nothing after it passes here with an empty value, so it is reported below as
    // "PRICE: no value".
    const bool bare = eq == std::string_view::npos && line.size() >= 2 && line.substr(line.size() - 2) == " =";
    if (eq == std::string_view::npos && !bare) {
      error = "a field's line is NAME = VALUE";
      return false;
    }
    f.name.assign(bare ? line.substr(0, line.size() - 2) : line.substr(0, eq));
    rest = bare ? std::string_view{} : line.substr(eq + 3);
  }
  rest = trimmed(rest);
  // read_dump reuses f, so a note from an earlier line would otherwise stay.
  f.note.clear();
  // A text keeps its quotes and is taken before the search for "->", so an arrow inside it is not
  // mistaken for a note.
  if (!rest.empty() && rest.front() == '"') {
    f.value.assign(rest);  // a text: nothing follows it but its rest
    return true;
  }
  // "3 -> none" gives value "3" and note "none"; "-> none" leaves the value empty, which is
  // accepted because the note is there.
  const size_t arrow = rest.find("->");
  f.value.assign(trimmed(rest.substr(0, arrow)));
  if (arrow != std::string_view::npos) f.note.assign(trimmed(rest.substr(arrow + 2)));
  if (f.value.empty() && f.note.empty()) {
    error = f.name + ": no value";
    return false;
  }
  return true;
}

}  // namespace

// next() calls fill() with at most longest bytes left over, so there is always room to read into.
// A read of zero bytes would look like the end of the text.
TextLines::TextLines(int fd, std::string name, size_t longest)
    : fd_(fd), name_(std::move(name)), longest_(longest), buffer_(kChunk + longest + 1, '\0') {}

// The text is copied, and ended_ starts true so that fill() never reads from the unset descriptor.
TextLines::TextLines(std::string_view text, size_t longest)
    : longest_(longest), buffer_(text), end_(text.size()), ended_(true) {}

// Moves the buffer's contents, so views into it taken before the call are no longer valid.
bool TextLines::fill() {
  if (ended_) return false;
  // What is left moves to the front: less than a longest line and its end.
  // The buffer keeps its size: the read fills the room after it.
  std::memmove(buffer_.data(), buffer_.data() + start_, end_ - start_);
  end_ -= start_;
  start_ = 0;
  ssize_t n;
  do {
    n = ::read(fd_, buffer_.data() + end_, buffer_.size() - end_);
  } while (n < 0 && errno == EINTR);
  if (n < 0)
    platform::run_error(platform::dos::kDiskRead, name_ + ": cannot read the text (" + std::strerror(errno) + ")");
  if (n == 0) {
    ended_ = true;
    return false;
  }
  end_ += static_cast<size_t>(n);
  return true;
}

bool TextLines::next(std::string_view& line, bool& too_long) {
  too_long = false;
  for (;;) {
    const std::string_view rest(buffer_.data() + start_, end_ - start_);
    // The one extra byte is for the line feed: with a limit of 9216, a line of 9216 bytes is found
    // whole, and one of 9217 is too long.
    const size_t nl = rest.substr(0, longest_ + 1).find('\n');
    if (nl != std::string_view::npos) {
      line = rest.substr(0, nl);
      start_ += nl + 1;
      return true;
    }
    if (rest.size() > longest_) break;
    if (!fill()) {
      // A text that ends in a line feed gives no empty line after it.
      if (start_ == end_) return false;
      line = std::string_view(buffer_.data() + start_, end_ - start_);  // the last line, without a line feed
      start_ = end_;
      return true;
    }
  }
  // Too long: its start is kept, the rest is read past up to its line feed.
  too_long = true;
  // Copied because the fill() calls below overwrite the buffer.
  long_start_.assign(buffer_.data() + start_, longest_);
  start_ += longest_;
  for (;;) {
    const std::string_view rest(buffer_.data() + start_, end_ - start_);
    const size_t nl = rest.find('\n');
    if (nl != std::string_view::npos) {
      start_ += nl + 1;
      break;
    }
    start_ = end_;
    if (!fill()) break;
  }
  line = long_start_;
  return true;
}

void read_dump(TextLines& text, const DumpParts& to) {
  int number = 0;
  bool skipping = false;  // after a bad first line, its fields are not checked
  bool any_record = false;
  std::string_view line;
  bool too_long = false;
  TextField f;
  while (text.next(line, too_long)) {
    ++number;
    if (too_long) {
      to.error(
          {number, "a line of more than " + std::to_string(text.longest()) + " bytes, longer than any field can hold"});
      // A field line that is too long loses only itself; an unindented one may have been a
      // record's first line, so the fields after it are skipped.
      if (line.substr(0, 2) != "  ") skipping = true;
      continue;
    }
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::string_view bare = trimmed(line);
    if (bare.empty() || bare.front() == '#') continue;
    std::string error;
    if (line.substr(0, 2) == "  ") {
      // Tested before any_record, so a bad first line gives one error and not another for each of
      // its fields.
      if (skipping) continue;
      if (!any_record) {
        to.error({number, "a field's line before the first record"});
        continue;
      }
      // One field taken over from line to line: its strings keep their room.
      f.line = number;
      if (read_field(line.substr(2), f, error))
        to.field(f);
      else
        to.error({number, error});
      continue;
    }
    TextRecord r;
    r.line = number;
    // The next first line that parses ends the skipping.
    skipping = !read_header(line, r, error);
    if (skipping) {
      to.error({number, error});
    } else {
      any_record = true;
      to.record(r);
    }
  }
}

std::string read_text_file(const std::string& path) {
  if (path == "-") {
    std::string text((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
    return text;
  }
  std::error_code ec;
  if (!fs::is_regular_file(path, ec))
    platform::run_error(platform::file_exists(path) ? platform::dos::kAccessDenied : platform::dos::kFileNotFound,
                        path + ": cannot read the text");
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  // An empty file sets the fail bit on ss, not on f, so it comes back as an empty text; f has
  // failed if the file could not be opened.
  if (!f && !f.eof()) platform::run_error(platform::dos::kDiskRead, path + ": cannot read the text");
  return ss.str();
}

}  // namespace dumper
