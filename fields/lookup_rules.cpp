/*
 * Works out from a field's name which sorted name list its number refers to. One ordered rule
 * table drives everything: lookup_matches tests the upper-cased name against each rule,
 * lookup_kinds keeps just the lists, and referred_list picks the last of them for a usable number
 * field. slot_referred_list puts a cache that lives as long as the program in front of that
 * answer.
 */
#include "fields/lookup_rules.h"

#include <array>
#include <iterator>
#include <string>

#include "sorter/list_numbers.h"
#include "terminal/text.h"
#include "updfile/framing.h"

namespace fields {

namespace {

namespace list = sorter::list;

enum class Match { Begins, Contains };
// Exceptions that cancel a rule whose word has matched. ClassesBlock looks at the block's type
// byte but NotItemsEditor at the record type passed in, and the two can differ.
enum class Unless { Nothing, NameHasEffect, ClassesBlock, NotItemsEditor };

// The word must be in capitals, because it is compared with an upper-cased name.
struct LookupRule {
  Match match;
  const char* word;
  Unless unless;
  int list;
};

// Tested in this order; every rule that matches opens a picker.
constexpr LookupRule kRules[] = {
    {Match::Begins, "FLAG", Unless::NameHasEffect, list::Abilities},
    {Match::Contains, "SPELL #", Unless::Nothing, list::Spells},
    {Match::Begins, "WEAPON", Unless::ClassesBlock, list::Items},
    {Match::Begins, "DROPS", Unless::Nothing, list::Items},
    {Match::Contains, "MSG #", Unless::Nothing, list::Messages},
    {Match::Contains, "MESSAGE #", Unless::Nothing, list::Messages},
    {Match::Contains, "LAIR MOB", Unless::Nothing, list::Monsters},
    {Match::Contains, "SHOP #", Unless::Nothing, list::Shops},
    {Match::Contains, "PERMANENT ITEM", Unless::Nothing, list::Items},
    {Match::Contains, "ITEM #", Unless::Nothing, list::Items},
    {Match::Begins, "CLASS", Unless::Nothing, list::Classes},
    {Match::Begins, "RACE", Unless::Nothing, list::Races},
    {Match::Begins, "WORN", Unless::Nothing, list::WornSlots},
    {Match::Begins, "TYPE", Unless::NotItemsEditor, list::ItemTypes},
};
// The matching loop runs to kLookupRules, so a row added or removed without changing that constant
// must not compile.
static_assert(std::size(kRules) == kLookupRules);

bool excluded(Unless u, const std::string& name, uint8_t block_type, int record_type) {
  switch (u) {
    case Unless::Nothing: return false;
    case Unless::NameHasEffect: return name.find("EFFECT") != std::string::npos;
    case Unless::ClassesBlock: return block_type == updfile::type::Classes;
    case Unless::NotItemsEditor: return record_type != updfile::type::Items;
  }
  return false;
}

}  // namespace

std::vector<LookupMatch> lookup_matches(std::string_view field_name, uint8_t block_type, int record_type) {
  const std::string name = terminal::upper_case(field_name);
  std::vector<LookupMatch> matches;
  for (int rule = 1; rule <= kLookupRules; ++rule) {
    const LookupRule& r = kRules[rule - 1];
    // The first occurrence is enough for both kinds of match: a word that begins the name is found
    // at 0.
    const size_t at = name.find(r.word);
    const bool hit = r.match == Match::Begins ? at == 0 : at != std::string::npos;
    if (hit && !excluded(r.unless, name, block_type, record_type)) matches.push_back({rule, r.list});
  }
  return matches;
}

std::vector<int> lookup_kinds(std::string_view field_name, uint8_t block_type, int record_type) {
  std::vector<int> lists;
  for (const LookupMatch& m : lookup_matches(field_name, block_type, record_type)) lists.push_back(m.list);
  return lists;
}

int referred_list(const Descriptor& d, uint8_t block_type, int record_type) {
  if (!field_usable(d) || is_text_width(d.width)) return 0;
  const std::vector<int> kinds = lookup_kinds(d.name, block_type, record_type);
  // RACE SPELL # matches rules 2 and 12, so the answer is the races list.
  return kinds.empty() ? 0 : kinds.back();
}

int slot_referred_list(int table, int s, const Descriptor& d, uint8_t block_type, int record_type) {
  struct Kept {
    bool valid = false;
    std::string name;
    uint8_t width = 0;
    uint16_t position = 0;
    uint8_t block_type = 0;
    int record_type = 0;
    int list = 0;
  };
  // Index 0 is left unused in both dimensions, so tables and slots keep their 1-based numbers.
  static std::array<std::array<Kept, kMaxPlayerFields + 1>, updfile::kPlayerKind + 1> kept;
  // Numbers outside the array are answered directly, without being kept.
  if (table < 1 || table > updfile::kPlayerKind || s < 1 || s > kMaxPlayerFields)
    return referred_list(d, block_type, record_type);
  Kept& k = kept[static_cast<size_t>(table)][static_cast<size_t>(s)];
  // Everything referred_list depends on is compared. An input added there must be added here and
  // to Kept, or old answers would be returned.
  if (!k.valid || k.block_type != block_type || k.record_type != record_type || k.width != d.width ||
      k.position != d.position || k.name != d.name)
    k = {true, d.name, d.width, d.position, block_type, record_type, referred_list(d, block_type, record_type)};
  return k.list;
}

}  // namespace fields
