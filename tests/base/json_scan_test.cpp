// The one-pass JSON checker: the same verdict as the whole-text reader on every text, the
// members where they stand, and which member texts are written as the writer writes them.
#include <gtest/gtest.h>

#include <random>

#include "base/json.hpp"
#include "base/json_scan.hpp"
#include "base/json_write.hpp"

namespace {

// This gives the reference verdict: a text is good when parse_json_whole raises no parse_error.
bool whole_accepts(std::string_view text) {
  try {
    base::parse_json_whole(text);
    return true;
  } catch (const nlohmann::json::parse_error&) {
    return false;
  }
}

// The member filter returns true for every key, so every member is opened and its contents are
// checked too.
bool scan_accepts(std::string_view text) {
  try {
    base::scan_json(text, [](std::string_view) { return true; });
    return true;
  } catch (const nlohmann::json::parse_error&) {
    return false;
  }
}

// For example, nested(2) is [[1]], a depth of 2 around one value.
std::string nested(std::size_t depth) {
  return std::string(depth, '[') + "1" + std::string(depth, ']');
}

}  // namespace

// Covers number forms, partial literals, trailing and leading commas, text after the value, NUL
// bytes, a byte order mark, string escapes and surrogate pairs, raw bytes in and out of strings,
// repeated keys, white space, and nesting at kMaxJsonDepth and one level past it.
TEST(JsonScan, AcceptsExactlyWhatTheWholeTextReaderAccepts) {
  using namespace std::string_literals;
  const std::vector<std::string> texts = {"{}",
                                          "[]",
                                          "1",
                                          "-0",
                                          "01",
                                          "-",
                                          "1.",
                                          "1.5e",
                                          "1e+5",
                                          "1E-400",
                                          "1e400",
                                          "-1e309",
                                          std::string(400, '9'),
                                          "true",
                                          "tru",
                                          "nul",
                                          "falsex",
                                          "\"a\"",
                                          "\"a",
                                          "{\"a\" 1}",
                                          "{\"a\":1,}",
                                          "[1,]",
                                          "[,1]",
                                          "{,}",
                                          "{\"a\":1}\0junk"s,
                                          "[1\0]"s,
                                          "\0"s,
                                          "",
                                          " ",
                                          "\xEF\xBB\xBF{}",
                                          "\xEF\xBB{}",
                                          "{\"a\":1} x",
                                          "\"\\u0041\\/\\b\\f\\n\\r\\t\\\"\\\\\"",
                                          "\"\\x\"",
                                          "\"\\u12\"",
                                          "\"\\u12G4\"",
                                          "\"\\ud83d\\ude00\"",
                                          "\"\\ud83d\"",
                                          "\"\\ude00\"",
                                          "\"\\ud83d\\u0041\"",
                                          "\"\\ud83dx\"",
                                          "\"tab\there\"",
                                          "\"nul\0\""s,
                                          "\"\x7f\"",
                                          "\"caf\xC3\xA9\"",
                                          "\"\xC3\"",
                                          "\"\xC0\xAF\"",
                                          "\"\xED\xA0\x80\"",
                                          "\"\xF4\x90\x80\x80\"",
                                          "\"\xF0\x9F\x98\x80\"",
                                          "\"\xE0\x80\xAF\"",
                                          "\xC3\xA9",
                                          "{\"a\":{\"b\":[1,{\"c\":null}]}}",
                                          "{\"a\":1,\"a\":2}",
                                          " \t\r\n{ \"a\" : [ 1 , 2 ] } \n",
                                          nested(base::kMaxJsonDepth),
                                          nested(base::kMaxJsonDepth + 1)};
  for (const std::string& text : texts)
    EXPECT_EQ(scan_accepts(text), whole_accepts(text)) << base::Json(text).dump();
}

TEST(JsonScan, AgreesWithTheWholeTextReaderOnDamagedDocuments) {
  const std::string seed =
      "{\n  \"output_sessions\": {\n    \"a\": \"Solve\\n\\u0001 caf\xC3\xA9 \\ud83d\\ude00\",\n"
      "    \"b\": [1, -2.5e3, true, false, null, {}]\n  },\n  \"k\": {\"x\": [[]], \"y\": 0}\n}";
  const std::string alphabet =
      "{}[]\":,\\u0123456789abcdefABCDEF-+.eE \n\t\r\0\x7f\xC3\xA9\xED\xF4";
  // The fixed seed makes every run edit the same 20000 texts, so a disagreement can be reproduced.
  std::mt19937 rng(27);
  for (int round = 0; round < 20000; ++round) {
    std::string text = seed;
    // Each round makes one to three edits, each at a position from 0 to the text's size: overwrite
    // one byte, insert one, or erase one to four.
    for (int edits = 1 + rng() % 3; edits > 0; --edits) {
      std::size_t at = rng() % (text.size() + 1);
      char c = alphabet[rng() % alphabet.size()];
      switch (rng() % 3) {
        case 0:
          // At the end there is no byte to overwrite or erase, so only insertion acts there.
          if (at < text.size()) text[at] = c;
          break;
        case 1:
          text.insert(text.begin() + at, c);
          break;
        default:
          if (at < text.size()) text.erase(at, 1 + rng() % 4);
      }
    }
    // ASSERT ends the test at the first text the two readers disagree on, rather than reporting
    // thousands.
    ASSERT_EQ(scan_accepts(text), whole_accepts(text)) << base::Json(text).dump();
  }
}

TEST(JsonScan, ListsOpenedMembersAndSaysWhichAreWrittenAsTheWriterWrites) {
  // There are two top-level members; t holds a string that needs escapes, a record, an empty
  // object, an array with null, and a number.
  base::Json state = base::Json::object();
  state["t"] = {{"a", "line\n\"q\" \\ \x01 caf\xC3\xA9"},
                {"b", {{"model_text", "m"}, {"data_text", "d"}}},
                {"c", base::Json::object()},
                {"d", base::Json::array({"x", nullptr})},
                {"e", 1}};
  state["u"] = "v";
  const std::string text = base::dump_json(state, 2);
  // The filter sees each key as written, quotes included, and opens only "t".
  auto scanned = base::scan_json(text, [](std::string_view key) { return key == "\"t\""; });
  ASSERT_TRUE(scanned);
  ASSERT_EQ(scanned->members.size(), 2u);
  EXPECT_EQ(scanned->members[0].key, "\"t\"");
  EXPECT_EQ(scanned->members[1].value, "\"v\"");
  // "u" is listed with its raw value text and judged canonical even though the filter left it
  // unopened.
  EXPECT_TRUE(scanned->members[1].canonical);
  EXPECT_FALSE(scanned->opened[1]);
  ASSERT_TRUE(scanned->opened[0]);
  const auto& t = *scanned->opened[0];
  ASSERT_EQ(t.size(), 5u);
  // The string, record, empty object and array match the writer's text.
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(t[i].canonical) << i;
  EXPECT_FALSE(t[4].canonical);  // numbers are never copied
  // The raw value texts of opened members decode back to the original values.
  EXPECT_EQ(base::decode_json_string(t[0].value), state["t"]["a"]);
  EXPECT_EQ(base::parse_json_whole(t[1].value), state["t"]["b"]);

  struct Case {
    const char* name;
    std::string member;  // a member of an object one level down
    bool canonical;
  };
  const std::vector<Case> cases = {
      {"as written", "\"k\": \"a\\nb\"", true},
      {"escaped slash", "\"k\": \"a\\/b\"", false},
      {"escaped letter", "\"k\": \"\\u0041\"", false},
      {"control in upper case", "\"k\": \"\\u001F\"", false},
      {"control with a short form", "\"k\": \"\\u000a\"", false},
      {"control written out", "\"k\": \"\\u001f\"", true},
      {"no space after the colon", "\"k\":\"a\"", false},
      {"compact record", "\"k\": {\"model_text\": \"m\"}", false},
      {"record", "\"k\": {\n      \"model_text\": \"m\"\n    }", true},
      {"record with a repeated field", "\"k\": {\n      \"a\": \"m\",\n      \"a\": \"n\"\n    }",
       false},
      {"escaped key", "\"\\u006b\": \"a\"", false},
  };
  for (const Case& c : cases) {
    // The member is placed inside "t" at four spaces, the indentation a member at that depth gets
    // from the writer with an indent of 2.
    const std::string doc = "{\n  \"t\": {\n    " + c.member + "\n  }\n}";
    auto one = base::scan_json(doc, [](std::string_view) { return true; });
    // Exactly one member must be found inside "t" before its canonical flag is compared.
    ASSERT_TRUE(one && one->opened[0] && one->opened[0]->size() == 1) << c.name;
    EXPECT_EQ(one->opened[0]->front().canonical, c.canonical) << c.name;
  }
}

TEST(JsonScan, DecodesStringsAsTheReaderDoes) {
  for (const char* written : {"\"\"", "\"plain caf\xC3\xA9\"", "\"\\\"\\\\\\/\\b\\f\\n\\r\\t\"",
                              "\"\\u0000\\u00e9\\u20AC\"", "\"\\ud83d\\ude00 end\""})
    EXPECT_EQ(base::decode_json_string(written), base::parse_json_whole(written)) << written;
}
