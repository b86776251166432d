// Where a record keeps its name and number in its record start block, and the
// name as the sort utility reads it: shared by the sort run and by programs
// that name records without writing lists.
#pragma once
#include <cstddef>
#include <optional>
#include <span>
#include <string>

#include "updfile/framing.h"

namespace sorter {

// Where a record type keeps its name and number in its record start block.
struct Position {
  bool listed = true;  // rooms have a list, but it is always empty
  size_t name_offset = 0;
  size_t number_offset = 0;
};
// The row of record type t; none for the types the table has no row for
// (0, 11 and above), which get no list at all.
std::optional<Position> position_of(int type);
constexpr Position kPlayerPosition{true, 13, 11};

// The record's name: bytes from the offset up to a 0 or the end of the block,
// at most 255; texts records (type 9) store each character shifted by 32.
std::string record_name(updfile::BlockView block, int type, size_t name_offset);
// The same into a buffer, with no string made: as much of the name as the
// buffer holds (kMaxText for all of it); returns the length put there.
size_t record_name_into(updfile::BlockView block, int type, size_t name_offset, std::span<char> out);

}  // namespace sorter
