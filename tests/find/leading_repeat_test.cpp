// Where a regular expression's fixed start and its leading repeat end: only items of one
// character (with its quantifier, for the repeat, alone or in a group), and nothing whose
// meaning a callout put behind them could change.
#include <gtest/gtest.h>

#include <string>

#include "find/leading_repeat.hpp"

using namespace find;

namespace leading_repeat_test {

TEST(LeadingRepeat, EndsAfterTheQuantifierOfAnItemOfOneCharacter) {
  struct Case {
    const char16_t* rest;
    size_t length;
    size_t opening = 0;
    bool captured = false;
  };
  const Case cases[] = {
      // one character, each kind of quantifier
      {u"[a-z]*[01]", 6},
      {u"[^;]*+;", 6},
      {u"\\w*?(?=x)", 4},
      {u".+x", 2},
      {u"a{2,}b", 5},
      {u"a{0,15}?b", 8},
      {u"x?y", 2},
      {u"\\x{61}+", 7},
      {u"\\x41*", 5},
      {u"\\p{Lu}*!", 7},
      {u"\\pL+", 4},
      {u"\\u00e9+", 7},
      {u"\\.*", 3},
      {u"[]a]*", 5},
      {u"[^]a]*;", 6},
      {u"[[:alpha:]\\]]+=", 14},
      {u"\U0001F600+", 3},
      // in a group
      {u"(?:[a-z]*)x", 10, 3},
      {u"(?:\\w+)(?:y)", 7, 3},
      {u"(\\w+)\\s*=", 5, 1, true},
      {u"(?<key>\\d+)=", 11, 7, true},
      {u"(?P<key>\\d+)=", 12, 8, true},
      {u"(?'key'\\d+)=", 11, 7, true},
      // anything else
      {u"", 0},
      {u"abc", 0},
      {u"(?=[a-z]*[01])", 0},
      {u"(?<=a)b*", 0},
      {u"(?i)a*", 0},
      {u"(a+)+$", 0},
      {u"(a*b)", 0},
      {u"(?<=a)b*", 0},
      {u"(?<k", 0},
      {u"(?:a)*", 0},
      {u"\\1*", 0},
      {u"\\b\\w+", 0},
      {u"\\R+", 0},
      {u"a*{2}", 0},
      {u"a{,3}", 0},
      {u"a*|b", 0},
      {u"[|]*", 0},
      {u"a*\\Q)", 0},
      {u"[a-z", 0},
      {u"^a*", 0},
  };
  for (const Case& c : cases) {
    const std::u16string rest(c.rest);
    SCOPED_TRACE(std::string(rest.begin(), rest.end()));
    const LeadingRepeat found = leading_repeat(rest);
    EXPECT_EQ(found.length, c.length);
    EXPECT_EQ(found.opening, c.opening);
    EXPECT_EQ(found.captured, c.captured);
  }
}

TEST(LeadingFixed, EndsBeforeTheFirstItemThatMayReadMoreThanOneCharacter) {
  struct Case {
    const char16_t* rest;
    size_t length;
  };
  const Case cases[] = {
      {u"sum", 3},
      {u"\\bsum\\b", 7},
      {u"x\\[\\d+\\]", 3},
      {u"^\\s*subject", 1},
      {u"ab+c", 1},
      {u"[a-c].\\w\\x{41}=", 15},
      {u"\\Acost\\z", 8},
      {u"\U0001F600x", 3},
      // nothing fixed, or nothing a callout may follow
      {u"", 0},
      {u"a*", 0},
      {u"(ab)", 0},
      {u"a|b", 0},
      {u"ab|c", 0},
      {u"a\\Q)", 0},
      {u"\\1x", 0},
      {u"(?=a)b", 0},
      {u"ab{,3}", 0},
      {u"\\Kx", 0},
      {u"\\N{U+41}", 0},
  };
  for (const Case& c : cases) {
    const std::u16string rest(c.rest);
    SCOPED_TRACE(std::string(rest.begin(), rest.end()));
    EXPECT_EQ(leading_fixed_length(rest), c.length);
  }
}

}  // namespace leading_repeat_test
