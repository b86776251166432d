// The block framing of the update file and the player file: 2048-byte blocks
// numbered from 1; byte 5 = 128 marks a record start, byte 10 is its record
// type, the record's own bytes begin at offset 11.
#pragma once
#include <array>
#include <cstdint>
#include <span>

#include "platform/le.h"
#include "platform/world_files.h"

namespace updfile {

constexpr int32_t kBlockSize = 2048;
constexpr size_t kStartMarkerOffset = 5;
constexpr uint8_t kStartMarker = 0x80;
constexpr size_t kTypeOffset = 10;
constexpr size_t kRecordOffset = 11;         // the record's own bytes
constexpr size_t kRecordNumberOffset = 11;   // numbered kinds: signed 16-bit
constexpr int32_t kFirstRecordBlock = 3;     // blocks 1 and 2 hold no records
constexpr int32_t kMaxIndexedBlock = 65535;  // the type index holds 16-bit block numbers

using platform::kUpdateFile;  // named below, where the lock asks for it
constexpr const char* kPlayerFile = "QFHUSERS.DAT";

// Record types (byte 10).
namespace type {
constexpr uint8_t Races = 1, Classes = 2, Rooms = 3, Shops = 4, Items = 5, Spells = 6, Monsters = 7, Messages = 8,
                  Texts = 9, Actions = 10;
}
constexpr int kTypeCount = 10;

// The records of the player file, QFHUSERS.DAT, same framing, from block 5
// on. Their kind follows the ten record types: the player editor's record
// type, its layout table (ZKT07-1A.INF) and its name list are all 11.
constexpr int kPlayerKind = 11;
constexpr int32_t kFirstPlayerBlock = 5;

using Block = std::array<uint8_t, kBlockSize>;
// A block of the update file or the player file as the block store reads it,
// to look at, and to change.
using BlockView = std::span<const uint8_t, kBlockSize>;
using BlockSpan = std::span<uint8_t, kBlockSize>;

inline bool is_record_start(BlockView b) { return b[kStartMarkerOffset] == kStartMarker; }
inline uint8_t record_type(BlockView b) { return b[kTypeOffset]; }
inline int16_t record_number(BlockView b) { return platform::get_i16(b, kRecordNumberOffset); }
inline bool is_known_type(int t) { return t >= 1 && t <= kTypeCount; }

}  // namespace updfile
