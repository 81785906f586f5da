/*
 * Tests base's text helpers: the printed form of Json values, truth and integer conversion, and
 * string rules for whitespace, line splitting, code point counts and file names.
 */
#include <gtest/gtest.h>

#include "base/text.hpp"

using base::Json;

// null prints as None and booleans are capitalised. Whole floats such as 12.0 keep their .0,
// exponents have at least two digits, and strings inside containers are single-quoted.
TEST(TextForm, ValuesShowAsTheProductWritesThem) {
  struct Case {
    Json value;
    const char* text;
  } cases[] = {
      {Json(12.0), "12.0"},
      {Json(2), "2"},
      {Json(nullptr), "None"},
      {Json(true), "True"},
      {Json(1000000.0), "1000000.0"},
      {Json(0.1), "0.1"},
      {Json(1e16), "1e+16"},
      {Json(1.5e-5), "1.5e-05"},
      {Json(-3.25), "-3.25"},
      {Json(0.0001), "0.0001"},
      {Json("text"), "text"},
      {Json::array({1, "a", 2.0}), "[1, 'a', 2.0]"},
      {Json::parse(R"({"k": null})"), "{'k': None}"},
  };
  for (const auto& c : cases) EXPECT_EQ(base::str(c.value), c.text) << c.value.dump();
}

TEST(TextForm, TruthAndIntegerConversion) {
  // Only empty containers, empty strings, zero and null are false; the string "false" is true
  // because it is not empty.
  for (const char* falsy : {"false", "null", "0", "0.0", "\"\"", "[]", "{}"})
    EXPECT_FALSE(base::truthy(Json::parse(falsy))) << falsy;
  for (const char* truthy : {"true", "1", "\"false\"", "[0]", "{\"a\":0}", "-0.5"})
    EXPECT_TRUE(base::truthy(Json::parse(truthy))) << truthy;

  struct Case {
    const char* json;
    std::optional<long long> expected;
  } cases[] = {{"14", 14},
               {"13.7", 13},
               {"-13.7", -13},
               {"\"14\"", 14},
               {"\" 14 \"", 14},
               {"true", 1},
               {"false", 0},
               {"\"abc\"", {}},
               {"\"1.5\"", {}},
               {"null", {}},
               {"[14]", {}},
               {"\"\"", {}},
               // beyond the range of long long
               {"1e300", {}},
               {"-1e300", {}},
               {"9223372036854775808.0", {}},
               {"18446744073709551615", {}},
               {"\"99999999999999999999\"", {}},
               {"9223372036854775807", 9223372036854775807LL},
               {"-9.2e18", -9200000000000000000LL}};
  // Floats truncate toward zero and quoted integers may carry spaces. A decimal string, or
  // anything past the long long range, gives no value; 9223372036854775808.0 is one over the
  // maximum.
  for (const auto& c : cases) EXPECT_EQ(base::to_int(Json::parse(c.json)), c.expected) << c.json;
}

TEST(TextRules, StripSplitlinesLengthsAndNames) {
  EXPECT_EQ(base::strip("\u3000 a b\t\n\u2029"), "a b");
  EXPECT_EQ(base::rstrip("  a\n\n b \t\n\n"), "  a\n\n b");
  EXPECT_EQ(base::rstrip(" \n\t"), "");
  // The literal is split so that e is not read as a hex digit of \x0c.
  EXPECT_EQ(base::splitlines("a\r\nb\rc\nd\x0c"
                             "e\u2028f\u0085g\n"),
            (std::vector<std::string>{"a", "b", "c", "d", "e", "f", "g"}));
  EXPECT_EQ(base::splitlines(""), std::vector<std::string>{});
  EXPECT_EQ(base::splitlines("\n\n"), (std::vector<std::string>{"", ""}));
  EXPECT_EQ(base::length("\xC3\xA9\xF0\x9F\x98\x80"), 2u);
  // tk_length counts the four-byte code point as two, giving 3 where length gives 2.
  EXPECT_EQ(base::tk_length("\xC3\xA9\xF0\x9F\x98\x80"), 3u);
  EXPECT_EQ(base::splitext("dir.x/model.mod"),
            (std::pair<std::string, std::string>{"dir.x/model", ".mod"}));
  EXPECT_EQ(base::splitext("/a/.bashrc").second, "");
  // Leading dots of the last part do not start an extension, so "..x.y" yields ".y" and ".bashrc"
  // has none.
  EXPECT_EQ(base::splitext("/a/..x.y").second, ".y");
  EXPECT_EQ(base::splitext("name").second, "");
  EXPECT_EQ(base::basename("/tmp/x/transport.mod"), "transport.mod");
  EXPECT_TRUE(base::valid_utf8("caf\xC3\xA9 \xF0\x9F\x98\x80"));
  EXPECT_FALSE(base::valid_utf8("\xC3"));
  EXPECT_FALSE(base::valid_utf8("\xFF"));
}
