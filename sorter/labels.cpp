/*
 * Builds the label tables in memory, one per call, from constant arrays compiled into the program.
 * A table is sized first, then given numbered fallback texts where its codes have gaps, and then
 * overwritten with the real labels; that order matters, because a fallback written later would
 * erase a label. The row number is the code throughout, so sparse tables carry explicit codes and
 * dense ones rely on position. Every text passes through one cut to the table's capacity. Nothing
 * is shared between calls, and the caller owns the result.
 */
#include "sorter/labels.h"

#include <cstddef>
#include <iterator>
#include <string_view>

#include "sorter/list_numbers.h"
#include "terminal/text.h"

namespace sorter {

namespace {

// One label of a sparse table. The code is used directly as a row index, so entries may stand in
// any order and leave gaps, but a code must be below the row count set in label_table.
struct Label {
  int code;
  const char* text;
};

// The areas of the game world. Rows 19 and 2, 22 and 21, 14 and 12 are the
// same place under two codes.
constexpr Label kAreas[] = {
    {0, "The Hollow Between"}, {2, "Grimvale Town"},       {5, "Ashen Moors"},         {6, "Blackthorn Wood"},
    {7, "The Weeping Fens"},   {8, "Cairn of Kings"},      {9, "Ravenholt Keep"},      {10, "The Sunken Crypts"},
    {11, "Gallows Hill"},      {12, "Duskmere Catacombs"}, {14, "Duskmere Catacombs"}, {16, "The Bone Orchard"},
    {17, "Vale of Cinders"},   {18, "Wraithmoor Pass"},    {19, "Grimvale Town"},      {20, "The Shrouded Abbey"},
    {21, "Mournwater Docks"},  {22, "Mournwater Docks"},   {23, "Thornspire Ruins"},   {24, "The Lichgate"},
    {25, "Hagsfen Marsh"},     {26, "Obsidian Deeps"},     {27, "Cinderfall Mines"},   {28, "The Gloaming Road"},
    {29, "Witchlight Glade"},  {37, "The Pit of Sorrows"},
};

// Exactly 17 characters each: the leading spaces decide the order.
constexpr const char* kItemTypes[] = {
    "     Armour      ", "     Weapon      ", "  Unknown Type   ", "      Sign       ",
    "      Food       ", "    Beverage     ", "     Light       ", "      Key        ",
    "  Unknown Type   ", "     Scroll      ", "     Other       ",
};

// The position is the ability code: "No ability" is 0 and "Inflict Damage Ignoring Armour" is 1. A
// text inserted or removed in the middle would shift the code of every ability after it, so change
// a text in place. Texts are cut at 35 characters; "Alter Cold Attack Damage (Defense)" has 34.
constexpr const char* kAbilities[] = {
    "No ability",
    "Inflict Damage Ignoring Armour",
    "Alter Defense Value",
    "Alter Cold Attack Damage (Defense)",
    "Alter Damage (Attacking)",
    "Alter Hot Attack Damage (Defense)",
    "Enslave Creature",
    "Alter Damage Resistance Value",
    "Steal Hit Points",
    "Shadow Stealth",
    "Protective Shield",
    "Alter Energy Level",
    "Summon Creature",
    "Alter User Light",
    "Alter Room Light",
    "Alter Hunger",
    "Alter Thirst",
    "Inflict Damage on Armour",
    "Heal",
    "Poison",
    "Cure Poison",
    "Poison Immunity",
    "Alter Attack Value",
    "Kill Dead",
    "Alter Defense against Evil",
    "Alter Defense against Good",
    "Detect Magic",
    "Stealth",
    "Magical",
    "Punch",
    "Kick",
    "Bash",
    "Smash",
    "Killblow",
    "Dodge",
    "Jumpkick",
    "Magic Resistance",
    "Picklocks",
    "Tracking",
    "Thievery",
    "Find Traps",
    "Disarm Traps",
    "Link to Spell",
    "One Time Cast",
    "Alter Intellect",
    "Alter Wisdom",
    "Alter Strength",
    "Alter Health",
    "Alter Agility",
    "Alter Charm",
    "Quest",
    "Anti Magic",
    "Evil in Combat",
    "Blinding Light",
    "Alter General Light",
    "Alter General Light Duration",
    "Recharge Item",
    "See Hidden",
    "Alter Critical Hit Chance",
    "Class Item Inclusion",
    "Flee",
    "Affect Exit",
    "Alter Evil Chance",
    "Alter Experience",
    "Add CP",
    "Resist Stone",
    "Resist Lightning",
    "Quickness",
    "Slowness",
    "Mana",
    "Spellcasting",
    "Confusion",
    "Damaging shield",
    "Dispell magic",
    "Hold person",
    "Paralyze",
    "Mute",
    "Perception",
    "Animal",
    "Magebind",
    "Affects Animal",
    "Freedom",
    "Cursed",
    "Major Curse",
    "Remove Curse",
    "Shatter",
    "Quality",
    "Alter Energy Usage",
    "Alter HP",
    "Alter Punch AV",
    "Alter Kick AV",
    "Alter Jumpkick AV",
    "Alter Punch DMG",
    "Alter Kick DMG",
    "Alter Jumpkick DMG",
    "Slay",
    "Alter Encumbrance",
    "Good Aligned",
    "Evil Aligned",
    "Alter DR by percent",
    "Loyal Item",
    "Confuse Message",
    "Race Stealth",
    "Class Stealth",
    "Defense Modifier",
    "2nd Alter Attack Value",
    "3rd Alter Attack Value",
    "Blind User",
    "Affects Living",
    "Non Living",
    "Not Good Aligned",
    "Not Evil Aligned",
    "Neutral Aligned",
    "Not Neutral Aligned",
    "Auto Use Abilities",
    "Descriptive Message",
    "Alter Backstab Attack Value",
    "Alter Backstab Min. Damage",
    "Alter Backstab Max. Damage",
    "Delete at cleanup",
    "Starting Message",
    "Recharge at cleanup",
    "Remove spell",
    "Alter healing rate",
    "Negate ability",
    "Quest type one",
    "Quest type two",
    "Quest type three",
    "Quest type four",
    "Quest type five",
    "Quest type six",
    "Quest type seven",
    "Quest type eight",
    "Quest type nine",
    "Quest type ten",
    "Minimum level allowed",
    "Maximum level allowed",
    "Shockshield Message",
    "Visible Placed Item",
    "Spell Immunity",
    "Teleport Room",
    "Teleport Map",
    "Hit Magical",
    "Clear Item",
    "Non Magical Spell",
    "Alter Mana Regeneration",
    "Guarded by Monster",
    "Resist Water",
    "Trigger Text Block",
    "Delete from inventory at cleanup",
    "Heal Mana",
    "Cast on ending",
    "Rune",
    "Terminate Spell",
    "Remain Visible at cleanup",
};
// A text added or lost stops the build here, before fill_rows could write past the table or leave
// its last rows unfilled. Two rows swapped by mistake would still pass.
static_assert(std::size(kAbilities) == 155);
// Must equal the row count that label_table gives the item types, which have no fallback texts to
// cover a missing row.
static_assert(std::size(kItemTypes) == 11);

// Codes 0 and 16 to 25 have no entry and keep their fallback text. Codes 4 and 13 are both
// "Finger", so a text does not lead back to a single code.
constexpr Label kWornSlots[] = {
    {1, "Main Hand"}, {2, "Head"},     {3, "Hands"},   {4, "Finger"}, {5, "Feet"},
    {6, "Arms"},      {7, "Back"},     {8, "Neck"},    {9, "Legs"},   {10, "Waist"},
    {11, "Body"},     {12, "Offhand"}, {13, "Finger"}, {14, "Wrist"}, {15, "Ears"},
};

// Exactly 9 characters each.
constexpr const char* kCoins[] = {" Copper  ", " Silver  ", " Gold    ", " Platinum", " Runic   "};

// A row's text holds at most its table's capacity, as the fixed strings of
// the tables did.
std::string fit(std::string_view text, size_t capacity) { return std::string(text.substr(0, capacity)); }

// Gives each row from the given one to the end its prefix and its own number, so row 13 of the
// areas becomes "Unknown Area-13". The cut applies to the joined text, so a prefix near the
// capacity would lose digits. The table must already have its final size, since the loop runs to
// the end of texts.
void fill_unknown(LabelTable& t, int from, std::string_view prefix, size_t capacity) {
  for (size_t r = static_cast<size_t>(from); r < t.texts.size(); ++r)
    t.texts[r] = fit(std::string(prefix) + terminal::number_to_text(static_cast<int32_t>(r)), capacity);
}

// Overwrites only the rows whose codes are listed. There is no range check: the highest codes, 37
// for areas and 15 for worn slots, lie within their 51 and 26 rows.
template <size_t N>
void fill_labels(LabelTable& t, const Label (&labels)[N], size_t capacity) {
  for (const Label& l : labels) t.texts[static_cast<size_t>(l.code)] = fit(l.text, capacity);
}

// Fills rows 0 to N - 1 by position. The table must have at least N rows, so an array and the size
// given to resize have to change together.
template <size_t N>
void fill_rows(LabelTable& t, const char* const (&texts)[N], size_t capacity) {
  for (size_t r = 0; r < N; ++r) t.texts[r] = fit(texts[r], capacity);
}

}  // namespace

// A number that is not one of the five label lists gives a table with that number and no texts,
// not an error.
LabelTable label_table(int list) {
  LabelTable t;
  t.list = list;
  switch (list) {
    case list::Abilities:
      t.texts.resize(155);
      fill_unknown(t, 1, "Unknown-", 35);
      fill_rows(t, kAbilities, 35);
      break;
    case list::Areas:
      // Row 0 is still filled, so that codes and rows agree, but it is marked as not reaching the
      // list.
      t.first_written = 1;
      t.texts.resize(51);
      fill_unknown(t, 0, "Unknown Area-", 40);
      fill_labels(t, kAreas, 40);
      break;
    case list::ItemTypes:
      t.texts.resize(11);
      fill_rows(t, kItemTypes, 40);
      break;
    case list::Coins:
      t.first_written = 1;
      // The size matches the five coins exactly; a sixth coin needs a larger size here, as no
      // static_assert guards this array.
      t.texts.resize(5);
      fill_rows(t, kCoins, 40);
      break;
    case list::WornSlots:
      t.texts.resize(26);
      fill_unknown(t, 0, "Unknown-", 40);
      fill_labels(t, kWornSlots, 40);
      break;
    default: break;
  }
  return t;
}

}  // namespace sorter
