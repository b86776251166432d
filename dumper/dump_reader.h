// Reading gvdump's text back: records with their header and field lines,
// each with its line number, handed on one at a time as they are read, so
// that no more than a line of the text is ever held. What the values mean is
// the loader's business.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace dumper {

struct TextField {
  int line = 0;
  std::string name;   // as stored in the layout
  std::string value;  // the value as written; empty when given by name only
  std::string note;   // what follows "->" after a number, or the name it is given by
};

// A record's first line; its field lines follow it.
struct TextRecord {
  int line = 0;
  int kind = 0;  // 1-11
  int16_t number = 0;
  int32_t block = 0;
};

struct LineError {
  int line = 0;
  std::string what;
};

// The longest line a dump can need: a field of a whole block's bytes, every
// byte written as \xHH, with its name and what follows. A longer line is an
// error at once, and the rest of it is read past, never held.
constexpr size_t kLongestLine = 4 * 2048 + 1024;

// A text's lines, one at a time: read in pieces from a file descriptor, or
// taken from a text in memory.
class TextLines {
 public:
  // name: the text's name in a read error ("stdin").
  // longest: the longest line taken (JSON Lines hold a record a line).
  TextLines(int fd, std::string name, size_t longest = kLongestLine);
  explicit TextLines(std::string_view text, size_t longest = kLongestLine);

  // The next line, without its line feed; false at the end. A line longer
  // than the longest comes back as its first that many bytes, with
  // too_long set. The line stays valid until the next call. A read that
  // fails is a disk read error (100) naming the text.
  bool next(std::string_view& line, bool& too_long);
  size_t longest() const { return longest_; }

 private:
  bool fill();  // more bytes into the buffer; false at the end of the text
  int fd_ = -1;
  std::string name_;
  size_t longest_ = kLongestLine;
  std::string buffer_;
  size_t start_ = 0, end_ = 0;  // the bytes of the buffer not taken yet
  bool ended_ = false;
  std::string long_start_;  // the start of a line too long
};

// What the reader finds, in the text's order.
struct DumpParts {
  std::function<void(const TextRecord&)> record;  // a record's first line
  std::function<void(const TextField&)> field;    // a field line of the last record
  std::function<void(const LineError&)> error;    // a line that does not parse
};

// Reads the whole text, handing each part on as it comes. The field lines
// after a first line that does not parse are skipped.
void read_dump(TextLines& text, const DumpParts& to);

// A text's bytes: the file at path, or standard input for "-".
std::string read_text_file(const std::string& path);

}  // namespace dumper
