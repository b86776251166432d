// Bytes as the dump writes them: a quoted text in which printable ASCII
// stands for itself (plus the character base, 32 in texts records), a line
// break (character 10) shows as "·" as the editors show it, and every other
// byte is escaped as \xHH, the byte as stored. So a dump is valid UTF-8 and
// every byte can be read back.
//
// A text field of w bytes is written as the text up to its first zero byte,
// and after it what the rest of the field holds:
//   "abc"               the rest is zero bytes (or the text fills the field)
//   "abc" padded        the field edit's layout: a zero, spaces, a zero last
//   "abc" tail 20x3 41  the bytes after the zero, trailing zeros left out
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace fields {

constexpr const char* kLineBreakUtf8 = "\xC2\xB7";  // "·"

// The quoted form of stored bytes (quotes included).
std::string quote(std::string_view stored, int base);
// The same, appended to out.
void append_quoted(std::string& out, std::string_view stored, int base);

struct Unquoted {
  bool ok = false;
  std::string stored;  // the bytes as they are stored
  size_t end = 0;      // the position after the closing quote
  std::string error;
};
// Reads the quoted text that begins at s[pos].
[[nodiscard]] Unquoted unquote(std::string_view s, size_t pos, int base);

// The value of a text field of field.size() bytes.
std::string text_value(std::span<const uint8_t> field, int base);
// The same, appended to out.
void append_text_value(std::string& out, std::span<const uint8_t> field, int base);

struct FieldBytes {
  bool ok = false;
  std::string bytes;  // width bytes
  std::string error;
};
// A text field's value back into its width bytes.
[[nodiscard]] FieldBytes parse_text_value(std::string_view value, int base, size_t width);
// Whether the field holds what the value gives it: parse_text_value of the
// value, of the field's width, is ok and the field's bytes. A plain text
// (quoted characters that stand for themselves, nothing after the quote)
// is compared where it lies, with no bytes made.
bool text_value_holds(std::string_view value, int base, std::span<const uint8_t> field);

// The parts of a text value: the text, and what follows it in the field.
enum class Rest { Zeros, Padded, Tail };
struct TextParts {
  bool ok = false;
  std::string text;  // stored bytes up to the terminator
  Rest rest = Rest::Zeros;
  std::string tail;  // Rest::Tail: the bytes after the terminator
  std::string error;
};
[[nodiscard]] TextParts parse_text_parts(std::string_view value, int base);
std::string text_parts_value(std::string_view text, Rest rest, std::string_view tail, int base);

}  // namespace fields
