// Where a regular expression's leading repeat ends: only an item of one character with its
// quantifier, alone or in a group, and nothing whose meaning a group put behind it could
// change.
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

}  // namespace leading_repeat_test
