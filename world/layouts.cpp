/*
 * Holds the field tables of the record kinds and writes them out as layout files. Ten tables cover
 * the update file's record types and an eleventh the player record; a row gives a field's name,
 * 1-based position, width and, where its value is a code or a record number, the list it refers
 * to. layout_table is the one way in: find_field searches what it returns, and field_layout_file
 * and player_layout_file turn its rows into numbered descriptors. A row's place in its table is
 * its field number, so moving a row renumbers the fields after it.
 */
#include "world/layouts.h"

#include <array>
#include <string>

namespace world {

namespace {

using namespace refers;

// Positions are 1-based in the block; a record's own bytes begin at 12. The
// number and the name stand where the sort utility reads them, and the
// converted kinds keep within the game's record sizes (races 126 bytes, to
// position 137; classes 153, to 164; shops 506, to 517; items 1021, to 1032;
// spells 253, to 264; monsters 673, to 684). The words in a name choose its
// look-up ("SPELL #", "DROPS", "FLAG" ...); a FLAG's amount is a "FLAG EFFECT",
// which the editor does not look up.

constexpr FieldRow kRaces[] = {
    {"NUMBER", 12, 2},
    {"NAME", 14, 20},
    {"DESCRIPTION", 34, 40},
    {"STRENGTH BONUS", 74, 1},
    {"INTELLECT BONUS", 75, 1},
    {"WISDOM BONUS", 76, 1},
    {"AGILITY BONUS", 77, 1},
    {"HEALTH BONUS", 78, 1},
    {"CHARM BONUS", 79, 1},
    {"BASE HIT POINTS", 80, 2},
    {"EXPERIENCE COST", 82, 2},
    {"START ITEM #", 84, 2, Items},
    {"SIGHT IN DARK", 86, 1},
    {"FLAG 1", 88, 2, Abilities},
    {"FLAG EFFECT 1", 90, 2},
    {"FLAG 2", 92, 2, Abilities},
    {"FLAG EFFECT 2", 94, 2},
    {"FLAG 3", 96, 2, Abilities},
    {"FLAG EFFECT 3", 98, 2},
    {"FLAG 4", 100, 2, Abilities},
    {"FLAG EFFECT 4", 102, 2},
    {"START ROOM", 104, 2, Rooms},
    {"HOME TOWN MSG #", 106, 2, Messages},
    {"POPULATION", 134, 4},
};

// FLAG n stands at 94 + 4 * (n - 1) with its effect two bytes on, so FLAG 4 is at 106. Positions
// 148-160 belong to no field, but they are part of the 153 bytes the game file carries; MEMBERS
// takes the last four, 161-164.
constexpr FieldRow kClasses[] = {
    {"NUMBER", 12, 2},
    {"NAME", 14, 20},
    {"DESCRIPTION", 34, 40},
    {"WEAPON SKILL", 74, 1},  // a skill, not an item: classes do not look WEAPON up
    {"ARMOUR SKILL", 75, 1},
    {"MAGIC SKILL", 76, 1},
    {"STEALTH SKILL", 77, 1},
    {"HIT DIE", 78, 1},
    {"ENERGY PER ROUND", 79, 1},
    {"EXPERIENCE BASE", 80, 4},
    {"MIN STRENGTH", 84, 1},
    {"MIN INTELLECT", 85, 1},
    {"FIRST SPELL #", 86, 2, Spells},
    {"SECOND SPELL #", 88, 2, Spells},
    {"GUILD SHOP #", 90, 2, Shops},
    {"TRAINING MSG #", 92, 2, Messages},
    {"FLAG 1", 94, 2, Abilities},
    {"FLAG EFFECT 1", 96, 2},
    {"FLAG 2", 98, 2, Abilities},
    {"FLAG EFFECT 2", 100, 2},
    {"FLAG 3", 102, 2, Abilities},
    {"FLAG EFFECT 3", 104, 2},
    {"FLAG 4", 106, 2, Abilities},
    {"FLAG EFFECT 4", 108, 2},
    {"NOVICE TITLE", 110, 18},
    {"MASTER TITLE", 128, 18},
    {"START ITEM #", 146, 2, Items},
    {"MEMBERS", 161, 4},
};

// Row order is not position order: TITLE at 16 comes before LIGHT at 15. Rooms are not a converted
// kind, so no game record size limits them and VISITS can stand at the end of the 2048-byte block.
// Positions 431 and 455 are left free, which keeps the two-byte fields after them on even
// positions.
constexpr FieldRow kRooms[] = {
    {"NUMBER", 12, 2},
    {"AREA", 14, 1, Areas},
    {"TITLE", 16, 40},
    {"LIGHT", 15, 1},
    {"DESCRIPTION 1", 56, 75},
    {"DESCRIPTION 2", 131, 75},
    {"DESCRIPTION 3", 206, 75},
    {"DESCRIPTION 4", 281, 75},
    {"DESCRIPTION 5", 356, 75},
    {"NORTH", 432, 2, Rooms},
    {"SOUTH", 434, 2, Rooms},
    {"EAST", 436, 2, Rooms},
    {"WEST", 438, 2, Rooms},
    {"UP", 440, 2, Rooms},
    {"DOWN", 442, 2, Rooms},
    {"SHOP #", 444, 2, Shops},
    {"ENTRY MSG #", 446, 2, Messages},
    {"LAIR MOB 1", 448, 2, Monsters},
    {"LAIR MOB 2", 450, 2, Monsters},
    {"LAIR MOB 3", 452, 2, Monsters},
    {"LAIR LIMIT", 454, 1},
    {"PERMANENT ITEM 1", 456, 2, Items},
    {"PERMANENT ITEM 2", 458, 2, Items},
    {"FLAG 1", 460, 2, Abilities},
    {"FLAG EFFECT 1", 462, 2},
    {"FLAG 2", 464, 2, Abilities},
    {"FLAG EFFECT 2", 466, 2},
    {"FLAG 3", 468, 2, Abilities},
    {"FLAG EFFECT 3", 470, 2},
    {"FLAG 4", 472, 2, Abilities},
    {"FLAG EFFECT 4", 474, 2},
    {"VISITS", 2045, 4},  // the block's last four bytes
};

// Item and stock alternate in four-byte pairs: ITEM # n is at 60 + 4 * (n - 1) and STOCK n two
// bytes later, so pair 20 takes 136-139 and SIGN TEXT follows at 140. NAME begins at 16, which is
// byte 4 of the record and so the gate byte of its page in the game file: the first letter of a
// shop's name keeps its page live.
constexpr FieldRow kShops[] = {
    {"NUMBER", 12, 2},
    {"NAME", 16, 30},
    {"SHOP KIND", 14, 1},
    {"MARKUP", 15, 1},
    {"GREETING MSG #", 46, 2, Messages},
    {"OPEN HOUR", 48, 1},
    {"CLOSE HOUR", 49, 1},
    {"BUY RATE", 50, 1},
    {"SELL RATE", 51, 1},
    {"GOLD ON HAND", 52, 4},
    {"CLASS ONLY", 56, 2, Classes},
    {"RACE ONLY", 58, 2, Races},
    {"ITEM # 1", 60, 2, Items},
    {"STOCK 1", 62, 2},
    {"ITEM # 2", 64, 2, Items},
    {"STOCK 2", 66, 2},
    {"ITEM # 3", 68, 2, Items},
    {"STOCK 3", 70, 2},
    {"ITEM # 4", 72, 2, Items},
    {"STOCK 4", 74, 2},
    {"ITEM # 5", 76, 2, Items},
    {"STOCK 5", 78, 2},
    {"ITEM # 6", 80, 2, Items},
    {"STOCK 6", 82, 2},
    {"ITEM # 7", 84, 2, Items},
    {"STOCK 7", 86, 2},
    {"ITEM # 8", 88, 2, Items},
    {"STOCK 8", 90, 2},
    {"ITEM # 9", 92, 2, Items},
    {"STOCK 9", 94, 2},
    {"ITEM # 10", 96, 2, Items},
    {"STOCK 10", 98, 2},
    {"ITEM # 11", 100, 2, Items},
    {"STOCK 11", 102, 2},
    {"ITEM # 12", 104, 2, Items},
    {"STOCK 12", 106, 2},
    {"ITEM # 13", 108, 2, Items},
    {"STOCK 13", 110, 2},
    {"ITEM # 14", 112, 2, Items},
    {"STOCK 14", 114, 2},
    {"ITEM # 15", 116, 2, Items},
    {"STOCK 15", 118, 2},
    {"ITEM # 16", 120, 2, Items},
    {"STOCK 16", 122, 2},
    {"ITEM # 17", 124, 2, Items},
    {"STOCK 17", 126, 2},
    {"ITEM # 18", 128, 2, Items},
    {"STOCK 18", 130, 2},
    {"ITEM # 19", 132, 2, Items},
    {"STOCK 19", 134, 2},
    {"ITEM # 20", 136, 2, Items},
    {"STOCK 20", 138, 2},
    {"SIGN TEXT", 140, 75},
    {"KEEPER TEXT", 215, 75},
    {"SALES", 514, 4},
};

// FLAG n is at 82 + 4 * (n - 1), so the tenth pair ends at 121, just before DESCRIPTION 1. TYPE
// fills 14-15 and pushes NAME to 16, where its first letter becomes the page's gate byte when the
// item stands in the first slot. READ TEXT ends at 621, and nothing is named from there to IN GAME
// COUNT at 1029.
constexpr FieldRow kItems[] = {
    {"NUMBER", 12, 2},
    {"NAME", 16, 30},
    {"TYPE", 14, 2, ItemTypes},
    {"WORN ON", 46, 2, WornSlots},
    {"WEIGHT", 48, 2},
    {"PRICE", 50, 4},
    {"CURRENCY", 54, 1, Coins},
    {"LEVEL", 55, 1},
    {"ARMOUR VALUE", 56, 1},
    {"DAMAGE REDUCTION", 57, 1},
    {"MIN DAMAGE", 58, 2},
    {"MAX DAMAGE", 60, 2},
    {"SPEED", 62, 1},
    {"ACCURACY", 63, 1},
    {"USES", 64, 2},
    {"LIGHT", 66, 2},
    {"CLASS ONLY", 68, 2, Classes},
    {"RACE ONLY", 70, 2, Races},
    {"CAST SPELL #", 72, 2, Spells},
    {"USE MSG #", 74, 2, Messages},
    {"WEAR MSG #", 76, 2, Messages},
    {"BREAK MESSAGE #", 78, 2, Messages},
    {"KEY FOR ROOM", 80, 2, Rooms},
    {"FLAG 1", 82, 2, Abilities},
    {"FLAG EFFECT 1", 84, 2},
    {"FLAG 2", 86, 2, Abilities},
    {"FLAG EFFECT 2", 88, 2},
    {"FLAG 3", 90, 2, Abilities},
    {"FLAG EFFECT 3", 92, 2},
    {"FLAG 4", 94, 2, Abilities},
    {"FLAG EFFECT 4", 96, 2},
    {"FLAG 5", 98, 2, Abilities},
    {"FLAG EFFECT 5", 100, 2},
    {"FLAG 6", 102, 2, Abilities},
    {"FLAG EFFECT 6", 104, 2},
    {"FLAG 7", 106, 2, Abilities},
    {"FLAG EFFECT 7", 108, 2},
    {"FLAG 8", 110, 2, Abilities},
    {"FLAG EFFECT 8", 112, 2},
    {"FLAG 9", 114, 2, Abilities},
    {"FLAG EFFECT 9", 116, 2},
    {"FLAG 10", 118, 2, Abilities},
    {"FLAG EFFECT 10", 120, 2},
    {"DESCRIPTION 1", 122, 75},
    {"DESCRIPTION 2", 197, 75},
    {"DESCRIPTION 3", 272, 75},
    {"DESCRIPTION 4", 347, 75},
    {"READ TEXT", 422, 200},
    {"IN GAME COUNT", 1029, 4},  // the record's last four bytes
};

// NAME begins at 14 here, so position 16, the gate byte for a spell in the first slot of a game
// page, is the third character of the name. If that byte is 0, game_file throws for a spell that
// opens a live page. The five flag pairs run from 74 to 93, and TIMES CAST ends the 253-byte
// record at 264.
constexpr FieldRow kSpells[] = {
    {"NUMBER", 12, 2},
    {"NAME", 14, 20},
    {"INCANTATION", 34, 20},
    {"LEVEL", 54, 1},
    {"ENERGY COST", 55, 1},
    {"MANA COST", 56, 2},
    {"TYPE", 58, 1},  // the kind of spell: only items look TYPE up
    {"TARGET", 59, 1},
    {"DURATION", 60, 2},
    {"MIN DAMAGE", 62, 2},
    {"MAX DAMAGE", 64, 2},
    {"CLASS ONLY", 66, 2, Classes},
    {"CAST MSG #", 68, 2, Messages},
    {"FAIL MSG #", 70, 2, Messages},
    {"RESIST MESSAGE #", 72, 2, Messages},
    {"FLAG 1", 74, 2, Abilities},
    {"FLAG EFFECT 1", 76, 2},
    {"FLAG 2", 78, 2, Abilities},
    {"FLAG EFFECT 2", 80, 2},
    {"FLAG 3", 82, 2, Abilities},
    {"FLAG EFFECT 3", 84, 2},
    {"FLAG 4", 86, 2, Abilities},
    {"FLAG EFFECT 4", 88, 2},
    {"FLAG 5", 90, 2, Abilities},
    {"FLAG EFFECT 5", 92, 2},
    {"CAST TEXT", 94, 75},
    {"ROOM TEXT", 169, 75},
    {"LINKED SPELL #", 244, 2, Spells},
    {"TIMES CAST", 261, 4},
};

// DROPS n at 66 + 2 * (n - 1) goes with DROP CHANCE n at 71 + n, so the third drop is at 70 and
// its chance at 74. KILLS at 683 is record byte 671, the two bytes that put_record changes in the
// game file; moving it would break the match with kGameKeptBytes.
constexpr FieldRow kMonsters[] = {
    {"NUMBER", 12, 2},
    {"NAME", 16, 30},
    {"LEVEL", 14, 2},
    {"HIT POINTS", 46, 2},
    {"EXPERIENCE", 48, 4},
    {"GOLD", 52, 4},
    {"ARMOUR VALUE", 56, 1},
    {"ATTACK VALUE", 57, 1},
    {"MIN DAMAGE", 58, 2},
    {"MAX DAMAGE", 60, 2},
    {"ALIGNMENT", 62, 1},
    {"AGGRESSION", 63, 1},
    {"WEAPON", 64, 2, Items},
    {"DROPS 1", 66, 2, Items},
    {"DROPS 2", 68, 2, Items},
    {"DROPS 3", 70, 2, Items},
    {"DROP CHANCE 1", 72, 1},
    {"DROP CHANCE 2", 73, 1},
    {"DROP CHANCE 3", 74, 1},
    {"SPELL CHANCE", 75, 1},
    {"SPELL # 1", 76, 2, Spells},
    {"SPELL # 2", 78, 2, Spells},
    {"RESPAWN MINUTES", 80, 2},
    {"DEATH MESSAGE #", 82, 2, Messages},
    {"ATTACK MSG #", 84, 2, Messages},
    {"GREET MSG #", 86, 2, Messages},
    {"HOME ROOM", 88, 2, Rooms},
    {"FLAG 1", 90, 2, Abilities},
    {"FLAG EFFECT 1", 92, 2},
    {"FLAG 2", 94, 2, Abilities},
    {"FLAG EFFECT 2", 96, 2},
    {"FLAG 3", 98, 2, Abilities},
    {"FLAG EFFECT 3", 100, 2},
    {"FLAG 4", 102, 2, Abilities},
    {"FLAG EFFECT 4", 104, 2},
    {"FLAG 5", 106, 2, Abilities},
    {"FLAG EFFECT 5", 108, 2},
    {"FLAG 6", 110, 2, Abilities},
    {"FLAG EFFECT 6", 112, 2},
    {"FLAG 7", 114, 2, Abilities},
    {"FLAG EFFECT 7", 116, 2},
    {"FLAG 8", 118, 2, Abilities},
    {"FLAG EFFECT 8", 120, 2},
    {"DESCRIPTION 1", 122, 75},
    {"DESCRIPTION 2", 197, 75},
    {"ATTACK TEXT", 272, 60},
    {"DEATH TEXT", 332, 60},
    {"KILLS", 683, 2},  // the record's last two bytes: the game keeps its own count
};

// The four texts of 75 bytes follow one another without a gap from 46 to 345. NEXT MSG # refers to
// this same table, so one message can lead to another.
constexpr FieldRow kMessages[] = {
    {"NUMBER", 12, 2},
    {"NAME", 16, 30},
    {"COLOUR", 14, 1},
    {"SHOWN TO", 15, 1},
    {"LINE 1", 46, 75},
    {"LINE 2", 121, 75},
    {"LINE 3", 196, 75},
    {"TO ROOM", 271, 75},
    {"NEXT MSG #", 346, 2, Messages},
};

// With the number outside the record's own bytes, VERB can begin at 12, where the other tables
// keep theirs.
constexpr FieldRow kActions[] = {
    {"NUMBER", 1, 2},  // actions keep their number in the block's first two bytes
    {"VERB", 12, 20},
    {"ALIAS", 32, 20},
    {"NEEDS TARGET", 52, 1},
    {"TO ACTOR", 53, 75},
    {"TO ROOM", 128, 75},
    {"TO TARGET", 203, 75},
    {"ECHO MSG #", 278, 2, Messages},
};

// Not one of the ten tables in field_layout_file: player_layout_file writes it to a file of its
// own. ITEM # n is at 100 + 2 * n and SPELL # n at 120 + 2 * n, so the ten items end at 121 and
// the five spells at 131, with the first flag next at 132.
constexpr FieldRow kPlayers[] = {
    {"NUMBER", 12, 2},
    {"NAME", 14, 20},
    {"TITLE", 34, 30},
    {"RACE", 64, 2, Races},
    {"CLASS", 66, 2, Classes},
    {"LEVEL", 68, 2},
    {"EXPERIENCE", 70, 4},
    {"GOLD", 74, 4},
    {"BANK", 78, 4},
    {"HIT POINTS", 82, 2},
    {"MAX HIT POINTS", 84, 2},
    {"ENERGY", 86, 2},
    {"MANA", 88, 2},
    {"STRENGTH", 90, 1},
    {"INTELLECT", 91, 1},
    {"WISDOM", 92, 1},
    {"AGILITY", 93, 1},
    {"HEALTH", 94, 1},
    {"CHARM", 95, 1},
    {"ROOM", 96, 2, Rooms},
    {"WEAPON", 98, 2, Items},
    {"ARMOUR ITEM #", 100, 2, Items},
    {"ITEM # 1", 102, 2, Items},
    {"ITEM # 2", 104, 2, Items},
    {"ITEM # 3", 106, 2, Items},
    {"ITEM # 4", 108, 2, Items},
    {"ITEM # 5", 110, 2, Items},
    {"ITEM # 6", 112, 2, Items},
    {"ITEM # 7", 114, 2, Items},
    {"ITEM # 8", 116, 2, Items},
    {"ITEM # 9", 118, 2, Items},
    {"ITEM # 10", 120, 2, Items},
    {"SPELL # 1", 122, 2, Spells},
    {"SPELL # 2", 124, 2, Spells},
    {"SPELL # 3", 126, 2, Spells},
    {"SPELL # 4", 128, 2, Spells},
    {"SPELL # 5", 130, 2, Spells},
    {"FLAG 1", 132, 2, Abilities},
    {"FLAG EFFECT 1", 134, 2},
    {"FLAG 2", 136, 2, Abilities},
    {"FLAG EFFECT 2", 138, 2},
    {"FLAG 3", 140, 2, Abilities},
    {"FLAG EFFECT 3", 142, 2},
    {"LAST ON", 144, 4},
    {"CALLS", 148, 2},
    {"KILLS", 150, 2},
    {"DESCRIPTION", 152, 75},
};

// Texts: the number, the title, and the text in 41 pieces of 50 bytes from
// position 23 (the last cut to 26 so that it ends at the block's last byte).
// The title shows the text's first 40 characters in the editor's header.
std::span<const FieldRow> texts_table() {
  // Built on the first call and not changed afterwards, so the spans handed out stay valid while
  // the program runs.
  static const std::vector<FieldRow> rows = [] {
    // The rows keep only the pointers from c_str(), so the strings need a lifetime as long as the
    // rows'. A fixed array also never moves them, as a growing vector would, and a short string
    // that moves takes its characters to a new address.
    static std::array<std::string, 41> names;
    std::vector<FieldRow> r{{"NUMBER", 12, 2}, {"TITLE", 23, 40}};
    // k is the row's 1-based field number; it begins at 3 because NUMBER and TITLE come first. Row
    // 3 is TEXT 1 and row 43 is TEXT 41.
    for (int k = 3; k <= 43; ++k) {
      std::string& name = names[static_cast<size_t>(k - 3)];
      name = "TEXT " + std::to_string(k - 2);
      // TEXT 1 starts at 23, the same position as TITLE, so the two fields overlap on purpose. The
      // last piece starts at 23 + 50 * 40 = 2023.
      uint16_t position = static_cast<uint16_t>(fields::kTextStart + fields::kTextPiece * (k - 3));
      // Only the last piece is cut: 2048 - 2023 + 1 = 26 bytes, where a full 50 would run past the
      // block.
      uint8_t width = k < 43 ? fields::kTextPiece : static_cast<uint8_t>(2048 - position + 1);
      r.push_back(FieldRow{name.c_str(), position, width});
    }
    return r;
  }();
  return rows;
}

// What the first 3758 bytes of ZKT07-1.INF hold: the editor does not read them.
constexpr std::string_view kLayoutFileNote =
    "Grimvale field layouts: tables 1-10 (races, classes, rooms, shops, items, spells, monsters, messages, "
    "texts, actions) of 140 descriptors from byte 3758, field counts from byte 65358.\r\n";

}  // namespace

// Tables 1-10 are numbered like the update file's record types. The spans view static data, so
// callers may keep them.
std::span<const FieldRow> layout_table(int t) {
  switch (t) {
    case 1: return kRaces;
    case 2: return kClasses;
    case 3: return kRooms;
    case 4: return kShops;
    case 5: return kItems;
    case 6: return kSpells;
    case 7: return kMonsters;
    case 8: return kMessages;
    case 9: return texts_table();
    case 10: return kActions;
    case updfile::kPlayerKind: return kPlayers;
    // An unknown number gives an empty table, not an error: loops over it do nothing and
    // find_field finds no row.
    default: return {};
  }
}

// The whole name must match, digits and # included, so "FLAG 1" does not find "FLAG 10". For
// example, table 3 and "SHOP #" give the row at position 444. The pointer leads into the static
// table and must not be freed.
const FieldRow* find_field(int t, std::string_view name) {
  for (const FieldRow& row : layout_table(t))
    if (name == row.name) return &row;
  return nullptr;
}

CodeRange code_range(uint8_t list) {
  switch (list) {
    case Abilities: return {0, 154};
    case Areas: return {1, 50};
    case ItemTypes: return {0, 10};
    case Coins: return {1, 4};
    case WornSlots: return {0, 25};
    // Lists that name a record kind, such as Items or Rooms, end up here: their values are record
    // numbers, not codes from a fixed set. The end lies below the start, so a loop from first to
    // last does not run.
    default: return {0, -1};
  }
}

// Starts from an empty layout file, puts the note in front and then fills in the ten tables. By
// the note's figures the descriptors take 65358 - 3758 = 61600 bytes, which is 44 for each of the
// 10 * 140 places.
std::vector<uint8_t> field_layout_file() {
  std::vector<uint8_t> file = fields::empty_layout_file();
  // std::copy does not make room, so the empty file must already be longer than the note, and the
  // note must end before the first descriptor at byte 3758.
  std::copy(kLayoutFileNote.begin(), kLayoutFileNote.end(), file.begin());
  for (int t = 1; t <= 10; ++t) {
    std::span<const FieldRow> rows = layout_table(t);
    // Fields are numbered from 1 in the file. Only name, position and width are written; the list
    // a row refers to stays in the program, and the editor goes by the words in the name.
    for (size_t i = 0; i < rows.size(); ++i)
      fields::put_descriptor(file, t, static_cast<int>(i + 1),
                             fields::Descriptor{rows[i].name, rows[i].position, rows[i].width});
    // The count has to agree with the descriptors just written: 43 for texts, 55 for shops. A
    // table with more than 140 rows would not fit the space the note describes.
    fields::put_field_count(file, t, static_cast<int>(rows.size()));
  }
  return file;
}

// Works like field_layout_file but for one table, in a file with its own empty form and no note.
// The player kind is passed on as the table number for the descriptors and for the count alike, so
// the two must change together.
std::vector<uint8_t> player_layout_file() {
  std::vector<uint8_t> file = fields::empty_player_layout_file();
  std::span<const FieldRow> rows = layout_table(updfile::kPlayerKind);
  for (size_t i = 0; i < rows.size(); ++i)
    fields::put_descriptor(file, updfile::kPlayerKind, static_cast<int>(i + 1),
                           fields::Descriptor{rows[i].name, rows[i].position, rows[i].width});
  fields::put_field_count(file, updfile::kPlayerKind, static_cast<int>(rows.size()));
  return file;
}

}  // namespace world
