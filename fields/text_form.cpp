/*
 * Converts between the bytes of a fixed-width text field and an editable form: a quoted text,
 * optionally followed by "padded" or "tail" with hexadecimal bytes. append_text_value picks the
 * shortest form that still describes the bytes after the first zero, and parse_text_value rebuilds
 * the full width from it. Characters are stored with a base added, which append_quoted takes off
 * and unquote puts back, so both directions must be given the same base. Failures come back as
 * error texts in the results, not as exceptions.
 */
#include "fields/text_form.h"

#include <algorithm>

#include "terminal/text.h"
#include "platform/words.h"

namespace fields {

namespace {

constexpr uint8_t kLineBreak = 10;

bool plain_ascii(uint8_t c) { return c >= 32 && c <= 126; }

// Written as it is in a quoted text of base 0.
bool stands_for_itself(uint8_t c) { return plain_ascii(c) && c != '"' && c != '\\'; }

constexpr char kHexDigits[] = "0123456789ABCDEF";

std::string hex_byte(uint8_t b) { return {kHexDigits[b >> 4], kHexDigits[b & 15]}; }

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The tail's bytes as "HH" and "HHxN" runs, trailing zeros left out.
std::string tail_runs(std::string_view tail) {
  size_t end = tail.size();
  while (end > 0 && tail[end - 1] == 0) --end;
  std::string out;
  for (size_t i = 0; i < end;) {
    size_t j = i;
    while (j < end && tail[j] == tail[i]) ++j;
    if (!out.empty()) out += ' ';
    out += hex_byte(static_cast<uint8_t>(tail[i]));
    if (j - i > 1) out += "x" + std::to_string(j - i);
    i = j;
  }
  return out;
}

bool parse_tail_runs(std::string_view s, std::string& tail, std::string& error) {
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && s[i] == ' ') ++i;
    if (i == s.size()) break;
    // The length is tested first, so a lone digit at the end is refused before the second one is
    // read.
    if (i + 2 > s.size() || hex_digit(s[i]) < 0 || hex_digit(s[i + 1]) < 0) {
      error = "a tail is hexadecimal bytes (HH or HHxN)";
      return false;
    }
    const char b = static_cast<char>(hex_digit(s[i]) * 16 + hex_digit(s[i + 1]));
    i += 2;
    size_t n = 1;
    if (i < s.size() && s[i] == 'x') {
      ++i;
      size_t digits = 0;
      n = 0;
      // Stopping after five digits bounds the count at 99999. A sixth digit is left unread and
      // fails the test for a blank below.
      while (i < s.size() && s[i] >= '0' && s[i] <= '9' && digits < 5) {
        n = n * 10 + static_cast<size_t>(s[i] - '0');
        ++i;
        ++digits;
      }
      if (digits == 0 || n == 0 || (i < s.size() && s[i] != ' ')) {
        error = "a tail's repeat count is 1 to 99999";
        return false;
      }
    }
    if (i < s.size() && s[i] != ' ') {
      error = "a tail is hexadecimal bytes (HH or HHxN)";
      return false;
    }
    // Tested before the append, so a large repeat count is refused without first building its
    // bytes.
    if (tail.size() + n > 4096) {
      error = "the tail is longer than a block";
      return false;
    }
    tail.append(n, b);
  }
  return true;
}

}  // namespace

void append_quoted(std::string& out, std::string_view stored, int base) {
  out.reserve(out.size() + stored.size() + 2);
  out += '"';
  for (size_t i = 0; i < stored.size(); ++i) {
    // Without a character base, a run of bytes that stand for themselves goes
    // in at once.
    if (base == 0 && stands_for_itself(static_cast<uint8_t>(stored[i]))) {
      size_t end = i + 1;
      while (end < stored.size() && stands_for_itself(static_cast<uint8_t>(stored[end]))) ++end;
      out.append(stored.data() + i, end - i);
      // One short of the run's end, because the loop's own increment moves on to the next byte.
      i = end - 1;
      continue;
    }
    const auto b = static_cast<uint8_t>(stored[i]);
    // With base 100, byte 165 is code 65 and is written as A, while byte 50 has no code and comes
    // out as \x32.
    const int code = b > base ? b - base : -1;  // a byte up to the base is no character code
    if (code == kLineBreak) {
      out += kLineBreakUtf8;
    } else if (code == '"' || code == '\\') {
      out += '\\';
      out += static_cast<char>(code);
    } else if (code >= 0 && plain_ascii(static_cast<uint8_t>(code))) {
      out += static_cast<char>(code);
    } else {
      // The escape holds the stored byte, not the code. unquote likewise adds no base to \xHH, so
      // such bytes come back unchanged.
      const char escape[] = {'\\', 'x', kHexDigits[b >> 4], kHexDigits[b & 15]};
      out.append(escape, sizeof escape);
    }
  }
  out += '"';
}

std::string quote(std::string_view stored, int base) {
  std::string out;
  append_quoted(out, stored, base);
  return out;
}

// Reads from the quote at pos up to the closing one and sets end just past it, so the caller can
// go on with what follows. ok is set only at the closing quote; on failure, stored may hold the
// part read so far.
Unquoted unquote(std::string_view s, size_t pos, int base) {
  Unquoted u;
  if (pos >= s.size() || s[pos] != '"') {
    u.error = "a text begins with a quote (\")";
    return u;
  }
  auto stored_char = [base](uint8_t code) { return static_cast<char>((code + base) & 0xFF); };
  size_t i = pos + 1;
  while (i < s.size()) {
    const auto c = static_cast<uint8_t>(s[i]);
    if (c == '"') {
      u.ok = true;
      u.end = i + 1;
      return u;
    }
    if (c == '\\') {
      // A backslash as the last character escapes nothing, so the text is reported as having no
      // closing quote.
      if (i + 1 >= s.size()) break;
      const char e = s[i + 1];
      if (e == '"' || e == '\\') {
        u.stored += stored_char(static_cast<uint8_t>(e));
        i += 2;
      } else if (e == 'x' && i + 3 < s.size() && hex_digit(s[i + 2]) >= 0 && hex_digit(s[i + 3]) >= 0) {
        u.stored += static_cast<char>(hex_digit(s[i + 2]) * 16 + hex_digit(s[i + 3]));
        i += 4;
      } else {
        u.error = "unknown escape: \\" + std::string(1, e) + " (use \\\\, \\\" or \\xHH)";
        return u;
      }
      continue;
    }
    // Must come before the printable test, which would refuse the two bytes of the line break
    // sign.
    if (s.substr(i, 2) == kLineBreakUtf8) {
      u.stored += stored_char(kLineBreak);
      i += 2;
      continue;
    }
    if (!plain_ascii(c)) {
      u.error = "a byte that is not printable ASCII in a text: write it as \\x" + hex_byte(c);
      return u;
    }
    // A run of characters that stand for themselves, at once.
    size_t end = i + 1;
    while (end < s.size() && stands_for_itself(static_cast<uint8_t>(s[end]))) ++end;
    // The character at i is already known to stand for itself, so the run holds at least one
    // character and the loop moves on.
    if (base == 0) {
      u.stored.append(s.data() + i, end - i);
    } else {
      for (size_t k = i; k < end; ++k) u.stored += stored_char(static_cast<uint8_t>(s[k]));
    }
    i = end;
  }
  if (u.error.empty()) u.error = "the text has no closing quote";
  return u;
}

std::string text_parts_value(std::string_view text, Rest rest, std::string_view tail, int base) {
  std::string out;
  append_quoted(out, text, base);
  if (rest == Rest::Padded) out += " padded";
  if (rest == Rest::Tail) out += " tail " + tail_runs(tail);
  return out;
}

void append_text_value(std::string& out, std::span<const uint8_t> field, int base) {
  const std::string_view bytes(reinterpret_cast<const char*>(field.data()), field.size());
  const size_t zero = bytes.find('\0');
  // Without a zero the text fills the field. The bare quoted form covers this too, because
  // parse_text_value adds a zero only when there is room.
  if (zero == std::string_view::npos) return append_quoted(out, bytes, base);
  const std::string_view text = bytes.substr(0, zero);
  const std::string_view rest = bytes.substr(zero + 1);
  // The plain form is tried first, then "padded", and the tail takes what is left. In an 8-byte
  // field, "ab" followed by 00 00 05 00 00 00 is written as "ab" tail 00 05: the first zero ends
  // the text and is implied, and the last three are filled in again.
  if (std::all_of(rest.begin(), rest.end(), [](char c) { return c == 0; })) return append_quoted(out, text, base);
  // fixed_field takes its width as one byte, so a longer field cannot be tested for padding and
  // gets a tail.
  if (field.size() <= 255 && terminal::fixed_field(text, static_cast<uint8_t>(field.size())) == bytes)
    out += text_parts_value(text, Rest::Padded, {}, base);
  else out += text_parts_value(text, Rest::Tail, rest, base);
}

std::string text_value(std::span<const uint8_t> field, int base) {
  std::string out;
  append_text_value(out, field, base);
  return out;
}

// Answers whether writing the value would leave the field as it is. Plain texts are compared in
// place without building a string; values with escapes, line breaks, "padded" or a tail go through
// the full parse.
bool text_value_holds(std::string_view value, int base, std::span<const uint8_t> field) {
  // "abc": the characters plus the base, then zeros to the field's end (or
  // the text fills it).
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
    const std::string_view text = value.substr(1, value.size() - 2);
    // A quote or backslash inside fails this test, so a value such as "a\" is left to the parser,
    // which refuses it.
    if (text.size() <= field.size() &&
        std::all_of(text.begin(), text.end(), [](char c) { return stands_for_itself(static_cast<uint8_t>(c)); })) {
      for (size_t i = 0; i < text.size(); ++i)
        if (field[i] != static_cast<uint8_t>((static_cast<uint8_t>(text[i]) + base) & 0xFF)) return false;
      return std::all_of(field.begin() + static_cast<ptrdiff_t>(text.size()), field.end(),
                         [](uint8_t b) { return b == 0; });
    }
  }
  const FieldBytes f = parse_text_value(value, base, field.size());
  // Both sides are compared as unsigned bytes, because where char is signed a stored 200 would
  // read as -56 and differ.
  return f.ok && std::equal(f.bytes.begin(), f.bytes.end(), field.begin(), field.end(),
                            [](char a, uint8_t b) { return static_cast<uint8_t>(a) == b; });
}

TextParts parse_text_parts(std::string_view value, int base) {
  TextParts p;
  const Unquoted u = unquote(value, 0, base);
  if (!u.ok) {
    p.error = u.error;
    return p;
  }
  p.text = u.stored;
  std::string_view after = value.substr(u.end);
  while (!after.empty() && after.front() == ' ') after.remove_prefix(1);
  while (!after.empty() && after.back() == ' ') after.remove_suffix(1);
  if (after.empty()) {
    p.ok = true;
  } else if (after == "padded") {
    p.rest = Rest::Padded;
    p.ok = true;
  } else if (after.substr(0, 4) == "tail" && (after.size() == 4 || after[4] == ' ')) {
    p.rest = Rest::Tail;
    p.ok = parse_tail_runs(after.substr(4), p.tail, p.error);
  } else {
    p.error = "after a text only \"padded\" or \"tail ...\" may follow";
  }
  return p;
}

FieldBytes parse_text_value(std::string_view value, int base, size_t width) {
  FieldBytes f;
  const TextParts p = parse_text_parts(value, base);
  if (!p.ok) {
    f.error = p.error;
    return f;
  }
  const size_t length = p.text.size();
  // A bare text may fill the field, but "padded" and "tail" need one byte more for the zero that
  // ends the text. In a field of 8 bytes they allow 7 characters.
  if (length > width || (p.rest != Rest::Zeros && length >= width)) {
    f.error = "the text is " + platform::plural(static_cast<int64_t>(length), "byte", "bytes") + " long, the field holds " +
              std::to_string(p.rest == Rest::Zeros ? width : width - 1);
    return f;
  }
  if (p.rest == Rest::Padded) {
    if (width > 255) {
      f.error = "\"padded\" is for fields of up to 255 bytes";
      return f;
    }
    f.bytes = terminal::fixed_field(p.text, static_cast<uint8_t>(width));
  } else {
    f.bytes = p.text;
    if (length < width) f.bytes += '\0';
    // The ending zero is already counted here: in a field of 8, a text of 2 leaves room for a tail
    // of 5, and a tail of 6 makes 9 and is refused.
    if (f.bytes.size() + p.tail.size() > width) {
      f.error = "the text and its tail are " +
                platform::plural(static_cast<int64_t>(length + 1 + p.tail.size()), "byte", "bytes") +
                " long, the field holds " + std::to_string(width);
      return f;
    }
    f.bytes += p.tail;
    // Fills up to the width, which puts back the trailing zeros that tail_runs left out.
    f.bytes.resize(width, '\0');
  }
  f.ok = true;
  return f;
}

}  // namespace fields
