#include "fields/names.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "sorter/list_numbers.h"

namespace {

// The words gvdump --kind offers are the kinds it takes, in list order.
TEST(KindWords, EachOfferedWordIsTheKindOfItsList) {
  std::istringstream words(fields::kKindWords);
  std::string word;
  int list = 0;
  while (words >> word) {
    ++list;
    EXPECT_EQ(fields::kind_of_word(word), list) << word;
  }
  EXPECT_EQ(list, sorter::list::Players);
}

}  // namespace
