/*
 * Checks which look-up rules a field name matches and which name list the first match gives, for
 * chosen pairs of block type and record type.
 */
#include "editor/lookup_rules.h"

#include <gtest/gtest.h>

#include "sorter/list_numbers.h"

namespace {

namespace list = sorter::list;

std::vector<int> rules_of(std::string_view name, uint8_t block_type, int record_type) {
  std::vector<int> rules;
  for (const editor::LookupMatch& m : editor::lookup_matches(name, block_type, record_type)) rules.push_back(m.rule);
  return rules;
}

// The vectors are compared in order, so a name that fits several rules must give them by rising
// number. The two TYPE lines differ just in the record type: a block of type 5 passed by the
// player editor, 11, matches nothing.
TEST(LookupMatches, NumberTheRulesInTheirOrder) {
  EXPECT_EQ(rules_of("FLAG 1", 5, 5), std::vector<int>{1});
  EXPECT_EQ(rules_of("PERMANENT ITEM #", 3, 3), (std::vector<int>{9, 10}));
  EXPECT_EQ(rules_of("FLAG SPELL #", 5, 5), (std::vector<int>{1, 2}));
  EXPECT_EQ(rules_of("TYPE", 5, 5), std::vector<int>{14});
  EXPECT_EQ(rules_of("TYPE", 5, 11), std::vector<int>{});
  EXPECT_EQ(rules_of("NAME", 5, 5), std::vector<int>{});
}

TEST(ReferenceList, IsTheListOfTheFirstMatchingKind) {
  EXPECT_EQ(editor::reference_list("FLAG 1", 5, 5), list::Abilities);
  EXPECT_EQ(editor::reference_list("worn on", 5, 5), list::WornSlots);
  EXPECT_EQ(editor::reference_list("FLAG SPELL #", 5, 5), list::Abilities);
  EXPECT_EQ(editor::reference_list("RACE SPELL #", 1, 1), list::Spells);
  EXPECT_EQ(editor::reference_list("WEAPON", 2, 2), 0);  // not in a classes block
  EXPECT_EQ(editor::reference_list("TYPE", 7, 7), 0);    // only in the items editor
  EXPECT_EQ(editor::reference_list("NAME", 5, 5), 0);
}

}  // namespace
