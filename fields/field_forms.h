// A field's forms: its bytes as text (display and edit forms) and text back
// into its bytes (the stores of the field edit and of the line editor). No
// screen and no keyboard here: the character base comes as an argument (32
// in texts records, 0 otherwise).
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "fields/layout.h"
#include "platform/glyphs.h"
#include "updfile/framing.h"

namespace fields {

// The character base of a record type's text fields: what is added to a
// character when it is stored (32 in texts records, else 0; 11 is players).
constexpr int kTextsCharacterBase = 32;
inline int character_base(int record_type) { return record_type == kTextsType ? kTextsCharacterBase : 0; }

// Character codes the line editor and the display forms use.
constexpr uint8_t kLineBreakShown = static_cast<uint8_t>(platform::glyph::kMiddleDot);
constexpr uint8_t kEndMarkShown = static_cast<uint8_t>(platform::glyph::kSquare);

// Value kinds by width: 1, 2, 4 numbers, 5 or more text; a field that is not
// usable (other widths, outside the block) shows empty and is never changed.
std::string display_form(updfile::BlockView block, const Descriptor& d, int character_base);
// Stored text bytes as shown, up to the first zero byte: a byte above the
// base is the character of its code less the base (a line break shown as
// "·"), a byte from 1 up to the base the character of its own code.
std::string shown_text(std::span<const uint8_t> bytes, int character_base);
// Text fields: w characters, a zero byte shown as the end mark.
std::string edit_form(updfile::BlockView block, const Descriptor& d, int character_base);
// The field's value as a number (its display form read as a number).
int32_t field_number(updfile::BlockView block, const Descriptor& d, int character_base);

// Stores n in the field's own width: 1 byte its low 8 bits, 2 bytes its low
// 16 bits, 4 bytes all 32 bits. Text and unusable fields are left alone.
void store_number(updfile::BlockSpan block, const Descriptor& d, int32_t n);

// The characters the field edit's answer box takes for the field: 3, 5 and 10
// for numbers of 1, 2 and 4 bytes, w - 1 for a text of w bytes; 0 for a field
// that is not usable.
int entry_width(const Descriptor& d);

// What fits a number field of 1, 2 or 4 bytes: the one rule of the editor's
// value entry and of gvload. The text is a number of text_to_number's form
// (decimal, or "$" and hexadecimal, with an optional sign), with spaces
// around it allowed, and within what the width holds: 0 to 255 in one byte,
// -32768 to 32767 in two, a signed 32-bit number in four (hexadecimal
// answers too: $FFFF does not fit two bytes).
struct NumberFit {
  enum class Verdict : uint8_t { Fits, NotANumber, OutOfRange };
  Verdict verdict = Verdict::NotANumber;
  int32_t value = 0;  // when it fits
  int64_t lowest = 0, highest = 0;
  bool fits() const { return verdict == Verdict::Fits; }
};
NumberFit fit_number(std::string_view text, uint8_t width);
// Why an answer does not fit the field named: "300 does not fit LEVEL (0 to
// 255)", "1O is not a number for LEVEL (0 to 255)". The text as given, its
// surrounding spaces left out; the field's name without its trailing spaces.
[[nodiscard]] std::string fit_refusal(const NumberFit& fit, std::string_view text, std::string_view field_name);

// The field edit's store of a typed answer (after the value entry: an empty
// answer is a nullified field, a cancelled entry stores nothing). Numbers: the
// answer as fit_number reads it, the empty answer 0; an answer that does not
// fit is not stored (false). Texts: the answer laid out in w bytes with
// fixed_field, the character base not applied. An unusable field is left
// alone. The answer box takes at most entry_width(d) characters; a longer
// text answer is cut to the field.
bool store_answer(updfile::BlockSpan block, const Descriptor& d, std::string_view answer);

// The field edit's store of a name picker's answer: 16 bits whatever the
// width (a number field of 1 or 4 bytes takes it as a signed 16-bit number in
// its own width; a text field gets the two bytes at its start).
void store_picked(updfile::BlockSpan block, const Descriptor& d, uint16_t answer);

// A texts record: the editor's record type (record_type, 11 for players) is 9
// and so is the block's type byte (in a player record byte 10 is the player's
// own data).
bool is_texts_record(updfile::BlockView block, int record_type);

// The line editor's store of a line of w characters in edit form: "·" is a
// line break (base + 10), "■" a zero byte, any other character its code plus
// the base, modulo 256. Then, unless the block (as now stored) is a texts
// record, the field's last byte is set to zero. A line shorter than the field
// ends in zero bytes; only text fields in the block are changed.
void store_line(updfile::BlockSpan block, const Descriptor& d, std::string_view line, int character_base,
                int record_type);

}  // namespace fields
