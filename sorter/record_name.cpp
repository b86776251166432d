#include "sorter/record_name.h"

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
    case updfile::type::Spells:
      return Position{true, 13, 11};
    case updfile::type::Rooms:
      return Position{false, 0, 0};
    case updfile::type::Shops:
    case updfile::type::Items:
    case updfile::type::Monsters:
    case updfile::type::Messages:
      return Position{true, 15, 11};
    case updfile::type::Texts:
      return Position{true, 21, 11};
    case updfile::type::Actions:
      return Position{true, 11, 0};
    default:
      return std::nullopt;
  }
}

std::string record_name(std::span<const uint8_t, updfile::kBlockSize> block, int type, size_t name_offset) {
  std::string name;
  for (size_t i = name_offset; i < block.size() && name.size() < terminal::kMaxText; ++i) {
    uint8_t c = block[i];
    if (type == updfile::type::Texts && c >= kTextsShift) c = static_cast<uint8_t>(c - kTextsShift);
    if (c == 0) break;
    if (type == updfile::type::Texts && c == kNewLine) c = kNewLineShown;
    name += static_cast<char>(c);
  }
  return name;
}

}  // namespace sorter
