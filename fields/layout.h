// The field layouts: ZKT07-1.INF (a table of descriptors for each record type)
// and ZKT07-1A.INF (the player record). Read whole at start-up and never
// changed in memory: a texts record's layout is worked out from the table
// and its text (RecordLayout).
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "updfile/framing.h"

namespace fields {

constexpr const char* kLayoutFile = "ZKT07-1.INF";
constexpr const char* kPlayerLayoutFile = "ZKT07-1A.INF";
constexpr size_t kLayoutFileSize = 65378;
constexpr size_t kPlayerLayoutFileSize = 5501;
constexpr size_t kDescriptorSize = 22;
constexpr size_t kFieldNameSize = 18;    // a descriptor's name: its first 18 bytes at most
constexpr size_t kDescriptorPositionOffset = 19;  // inside a descriptor: the position, unsigned 16-bit
constexpr size_t kDescriptorWidthOffset = 21;     // and the width, one byte
constexpr size_t kPlayerCountOffset = 5500;       // the player layout's field count
constexpr size_t kTableOffset = 3758;    // table t at 3758 + 3080*(t-1)
constexpr size_t kTableSize = 3080;      // 140 descriptors
constexpr size_t kCountOffset = 65357;   // count of table t at 65357 + t
constexpr int kTables = 20;
constexpr int kMaxFields = 140;
constexpr int kMaxPlayerFields = 250;
constexpr int kTextsType = 9;
constexpr int kTextStart = 23;           // texts: the text begins at block position 23
constexpr int kTextPiece = 50;

struct Descriptor {
  std::string name;       // up to kFieldNameSize bytes
  uint16_t position = 0;  // 1-based position in the 2048-byte block
  uint8_t width = 0;      // 1, 2, 4: numbers; 5 or more: text; else shown empty
};

// The widths of a number field (1, 2, 4 bytes) and of a text field (5 or more).
inline bool is_number_width(uint8_t w) { return w == 1 || w == 2 || w == 4; }
inline bool is_text_width(uint8_t w) { return w >= 5; }

// A descriptor's field lies inside the block: position >= 1 and
// position + width - 1 <= 2048. A field that does not is listed with an empty
// value and cannot be changed.
bool field_in_block(const Descriptor& d);
// The field can be shown and changed: a known width (1, 2, 4, 5 or more) in the block.
bool field_usable(const Descriptor& d);

// Both files as held in memory, addressed with the file offsets.
struct Layouts {
  std::vector<uint8_t> fields = std::vector<uint8_t>(kLayoutFileSize, 0);
  std::vector<uint8_t> player = std::vector<uint8_t>(kPlayerLayoutFileSize, 0);
};
Layouts& layouts();

// From the world's folder ("" the current one, where the programs work).
void load_field_layouts(std::string_view folder = {});  // the first 65378 bytes of ZKT07-1.INF (100 when shorter)
void load_player_layout(std::string_view folder = {});  // the first 5501 bytes of ZKT07-1A.INF

// Descriptor s (1-based) of table t (1-20); of the player layout when t is
// updfile::kPlayerKind.
Descriptor descriptor(int t, int s);
// Field count of table t, at most 140 (player: at most 250).
int field_count(int t);

// The fields a record is listed with: a table of the layouts as loaded, or
// for a texts record table 9 fitted to its text by the text layout rule.
// Given the 1-based position z of the text's terminating zero, the pieces
// from descriptor 3 on are 50 wide, as many as reach one position past the
// terminator, the last one cut there (and at the block's end). The loaded
// layouts themselves never change.
struct RecordLayout {
  int table = 0;
  int text_end = 0;  // table 9: the z the rule fits it to; 0: as loaded
};
RecordLayout texts_layout(int z);
// The layout a record of the kind (1-10, updfile::kPlayerKind) is listed
// with: for texts, fitted to the block's own text.
RecordLayout layout_of(int kind, updfile::BlockView block);
Descriptor descriptor(const RecordLayout& l, int s);
int field_count(const RecordLayout& l);

// The terminator's position in a texts block: the first zero from 23 on.
int text_terminator(std::span<const uint8_t> block);

// A texts record's pieces (descriptors 3 on, as the text layout rule has
// fitted them) lie one after another as the rule expects: they are then one
// text, from position 23 to its terminator, as the dump writes it and the
// search reads it.
constexpr int kFirstTextPiece = 3;
constexpr int kJoinedTextField = 0;  // the joined text where a descriptor number is asked for
constexpr const char* kJoinedTextName = "TEXT";
bool text_pieces_joined(const RecordLayout& l);

// Writing side, for the sample world and test fixtures: the same offsets.
void put_descriptor(std::vector<uint8_t>& file, int t, int s, const Descriptor& d);
void put_field_count(std::vector<uint8_t>& file, int t, int count);
std::vector<uint8_t> empty_layout_file();         // 65378 zero bytes
std::vector<uint8_t> empty_player_layout_file();  // 5501 zero bytes

}  // namespace fields
