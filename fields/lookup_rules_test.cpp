#include "fields/lookup_rules.h"

#include <gtest/gtest.h>

#include "sorter/list_numbers.h"

namespace {

namespace list = sorter::list;

std::vector<int> rules_of(std::string_view name, uint8_t block_type, int record_type) {
  std::vector<int> rules;
  for (const fields::LookupMatch& m : fields::lookup_matches(name, block_type, record_type)) rules.push_back(m.rule);
  return rules;
}

TEST(LookupMatches, NumberTheRulesInTheirOrder) {
  EXPECT_EQ(rules_of("FLAG 1", 5, 5), std::vector<int>{1});
  EXPECT_EQ(rules_of("PERMANENT ITEM #", 3, 3), (std::vector<int>{9, 10}));
  EXPECT_EQ(rules_of("FLAG SPELL #", 5, 5), (std::vector<int>{1, 2}));
  EXPECT_EQ(rules_of("TYPE", 5, 5), std::vector<int>{14});
  EXPECT_EQ(rules_of("TYPE", 5, 11), std::vector<int>{});
  EXPECT_EQ(rules_of("NAME", 5, 5), std::vector<int>{});
}

// The list a reference refers to is the last matching kind's: the field edit
// stores the last picker's answer (FLAG SPELL # holds a spell, not an ability).
TEST(ReferredList, IsTheListOfTheLastMatchingKind) {
  const auto referred = [](const char* name, uint8_t block_type, int record_type, uint8_t width = 2) {
    return fields::referred_list({name, 101, width}, block_type, record_type);
  };
  EXPECT_EQ(referred("FLAG 1", 5, 5), list::Abilities);
  EXPECT_EQ(referred("worn on", 5, 5), list::WornSlots);
  EXPECT_EQ(referred("FLAG SPELL #", 5, 5), list::Spells);
  EXPECT_EQ(referred("RACE SPELL #", 1, 1), list::Races);  // the race picker comes last
  EXPECT_EQ(referred("WEAPON", 2, 2), 0);                  // not in a classes block
  EXPECT_EQ(referred("TYPE", 7, 7), 0);                    // only in the items editor
  EXPECT_EQ(referred("NAME", 5, 5), 0);
  EXPECT_EQ(referred("CAST SPELL #", 5, 5, 20), 0);  // a text field holds no number
  EXPECT_EQ(referred("CAST SPELL #", 5, 5, 3), 0);   // a width no field edit stores
}

}  // namespace
