/*
 * Finds where a record type keeps its name and number, and reads the name out of the block.
 * record_name_into does the reading and record_name wraps it to give a string; texts records are
 * decoded byte by byte, other types copied as they are.
 */
#include "sorter/record_name.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "terminal/text.h"

namespace sorter {

namespace {

constexpr uint8_t kTextsShift = 32;
constexpr uint8_t kNewLine = 10;
constexpr uint8_t kNewLineShown = 250;

}  // namespace

std::optional<Position> position_of(int type) {
  switch (type) {
    case updfile::type::Races:
    case updfile::type::Classes:
    case updfile::type::Spells: return Position{true, 13, 11};
    // Rooms have a row with listed false, unlike the types that get nullopt.
    case updfile::type::Rooms: return Position{false, 0, 0};
    case updfile::type::Shops:
    case updfile::type::Items:
    case updfile::type::Monsters:
    case updfile::type::Messages: return Position{true, 15, 11};
    case updfile::type::Texts: return Position{true, 21, 11};
    case updfile::type::Actions: return Position{true, 11, 0};
    default: return std::nullopt;
  }
}

size_t record_name_into(updfile::BlockView block, int type, size_t name_offset, std::span<char> out) {
  out = out.first(std::min(out.size(), terminal::kMaxText));
  if (type != updfile::type::Texts) {
    // The bytes up to the first 0, as they are.
    const size_t room = std::min(block.size() - std::min(name_offset, block.size()), out.size());
    // An offset past the block is held to its end: room is then 0 and the name empty.
    const uint8_t* from = block.data() + std::min(name_offset, block.size());
    const void* zero = std::memchr(from, 0, room);
    const size_t n = zero ? static_cast<size_t>(static_cast<const uint8_t*>(zero) - from) : room;
    std::memcpy(out.data(), from, n);
    return n;
  }
  // Texts: each byte shifted back, a new line shown as its mark.
  size_t n = 0;
  for (size_t i = name_offset; i < block.size() && n < out.size(); ++i) {
    uint8_t c = block[i];
    if (c >= kTextsShift) c = static_cast<uint8_t>(c - kTextsShift);
    // Tested after the shift, so a stored 32 ends the name just as a stored 0 does.
    if (c == 0) break;
    // A stored 42 becomes 10 and is shown as 250.
    if (c == kNewLine) c = kNewLineShown;
    out[n++] = static_cast<char>(c);
  }
  return n;
}

std::string record_name(updfile::BlockView block, int type, size_t name_offset) {
  std::array<char, terminal::kMaxText> name;
  // The buffer is not zero-terminated, so the returned length sets the string's size.
  return std::string(name.data(), record_name_into(block, type, name_offset, name));
}

}  // namespace sorter
