#include <gtest/gtest.h>

#include "base/json.hpp"
#include "base/json_split.hpp"

TEST(OrderedJson, ParseKeepsOrderKindsAndLastValueOfARepeatedKey) {
  const char* text =
      R"({"b": 1, "a": [1.5, "x", null, true, {"z": 0, "y": -2}], "b": 3, "c": {}, "d": []})";
  base::Json parsed = base::parse_json(text);
  EXPECT_EQ(parsed.dump(), R"({"b":3,"a":[1.5,"x",null,true,{"z":0,"y":-2}],"c":{},"d":[]})");
  EXPECT_TRUE(parsed["a"][0].is_number_float());
  EXPECT_TRUE(parsed["a"][4]["y"].is_number_integer());
  EXPECT_EQ(base::parse_json("12.0").dump(), "12.0");
  EXPECT_THROW(base::parse_json(R"({"a": )"), nlohmann::json::parse_error);
}

TEST(OrderedJson, AppendedMembersKeepTheirOrderAndRoundTripInLinearTime) {
  base::Json solution;
  const int n = 200000;  // quadratic lookups would take minutes here
  for (int i = n; i > 0; --i) base::append_member(solution, "x[" + std::to_string(i) + "]", i);
  base::Json back = base::parse_json(solution.dump());
  ASSERT_EQ(back.size(), static_cast<size_t>(n));
  EXPECT_EQ(back.begin().key(), "x[200000]");
  EXPECT_EQ(back.back(), 1);
  EXPECT_EQ(back, solution);
}

TEST(OrderedJson, NestingBeyondTheLimitIsMalformedAndWithinItParses) {
  auto nested = [](std::size_t depth, const char* open, const char* close) {
    std::string text;
    for (std::size_t i = 0; i < depth; ++i) text += open;
    text += "1";
    for (std::size_t i = 0; i < depth; ++i) text += close;
    return text;
  };
  EXPECT_NO_THROW(base::parse_json(nested(base::kMaxJsonDepth, "[", "]")));
  EXPECT_NO_THROW(base::parse_json(nested(base::kMaxJsonDepth, "{\"a\":", "}")));
  for (std::size_t depth : {base::kMaxJsonDepth + 1, std::size_t{30000}}) {
    EXPECT_THROW(base::parse_json(nested(depth, "[", "]")), nlohmann::json::parse_error) << depth;
    EXPECT_THROW(base::parse_json(nested(depth, "{\"a\":[", "]}")), nlohmann::json::parse_error)
        << depth;
  }
}

TEST(OrderedJson, ObjectIndexFindsAndAddsMembersInPlace) {
  base::Json table = base::parse_json(R"({"a": 1, "b": {"x": 2}})");
  base::ObjectIndex index(table);
  ASSERT_NE(index.find("b"), nullptr);
  EXPECT_EQ(index.find("b")->at("x"), 2);
  EXPECT_EQ(index.find("z"), nullptr);
  for (int i = 0; i < 1000; ++i) index.add("k" + std::to_string(i), i);
  *index.find("a") = "changed";
  EXPECT_TRUE(index.contains("k999"));
  EXPECT_EQ(table.size(), 1002u);
  EXPECT_EQ(table.begin().value(), "changed");
  EXPECT_EQ(table.back(), 999);
  base::Json none;
  base::ObjectIndex(none).add("only", true);
  EXPECT_EQ(none.dump(), R"({"only":true})");
}

TEST(JsonSplit, MembersAreFoundWhateverTheirStringsHold) {
  auto keys_and_values = [](std::string_view text) {
    std::vector<std::string> out;
    auto members = base::split_object_members(text);
    if (!members) return std::vector<std::string>{"<none>"};
    for (const auto& m : *members) out.push_back(std::string(m.key) + "=" + std::string(m.value));
    return out;
  };
  using V = std::vector<std::string>;
  EXPECT_EQ(keys_and_values(" {} "), V{});
  EXPECT_EQ(keys_and_values(R"({"a": 1 , "b":{"c":[1,{"d":"}"}]}})"),
            (V{R"("a"=1)", R"("b"={"c":[1,{"d":"}"}]})"}));
  // A quotation mark after an odd number of backslashes belongs to the string.
  EXPECT_EQ(keys_and_values(R"({"k\"}": "a\\", "x": "b\\\",]}"})"),
            (V{R"("k\"}"="a\\")", R"("x"="b\\\",]}")"}));
  for (const char* bad : {"[1]", R"({"a":1,})", R"({"a":1} x)", R"({"a":})", R"({"a":[1})",
                          R"({"a":"1)", R"({"a" 1})", "{", ""})
    EXPECT_EQ(keys_and_values(bad), V{"<none>"}) << bad;
}

// Large documents are read in parts on several threads; the result and the verdict must be
// those of reading them whole.
TEST(OrderedJson, LargeDocumentsReadInPartsGiveTheSameValuesAndVerdicts) {
  const std::string filler(2000, 'x');
  base::Json expected = base::Json::object();
  std::string text = "{\"first\": 1, \"sessions\": {";
  const int n = 5000;  // about 10 MB, so the sessions member spans several parts
  base::Json sessions = base::Json::object();
  for (int i = 0; i < n; ++i) {
    std::string key = "s" + std::to_string(i);
    std::string value = "t\\\"{[,\\\\" + std::to_string(i) + filler;
    text += (i ? ",\"" : "\"") + key + "\": \"" + value + "\"";
    base::append_member(sessions, key, "t\"{[,\\" + std::to_string(i) + filler);
  }
  // A key repeated far apart (in another part) keeps its first place and takes the last value.
  text += ",\"s7\": [1, {\"a\": null}, -2.5]}, \"first\": \"again\", \"deep\": ";
  *base::ObjectIndex(sessions).find("s7") = base::parse_json(R"([1, {"a": null}, -2.5])");
  auto nested = [](std::size_t depth) {
    return std::string(depth, '[') + "0" + std::string(depth, ']');
  };
  text += nested(base::kMaxJsonDepth - 1) + "}";
  base::append_member(expected, "first", "again");
  base::append_member(expected, "sessions", sessions);
  base::append_member(expected, "deep", base::parse_json(nested(base::kMaxJsonDepth - 1)));

  base::Json parsed = base::parse_json(text);
  EXPECT_EQ(parsed.dump(), expected.dump());

  // Nesting one level deeper than the limit allows, a bad byte in a late part, or text after
  // the object: each makes the whole text malformed, as when it is read whole.
  std::string too_deep = text;
  too_deep.replace(too_deep.rfind(nested(base::kMaxJsonDepth - 1)),
                   nested(base::kMaxJsonDepth - 1).size(), nested(base::kMaxJsonDepth));
  std::string bad_byte = text;
  bad_byte[text.size() / 2 + text.substr(text.size() / 2).find(filler)] = '\x01';
  for (const std::string& broken : {too_deep, bad_byte, text + " x"})
    EXPECT_THROW(base::parse_json(broken), nlohmann::json::parse_error);
}

namespace {

// The value as read whole by nlohmann's own reader, which has the same rule for a repeated
// key, or "<malformed>".
std::string read_by_reference(const std::string& text) {
  try {
    return base::Json::parse(text).dump();
  } catch (const nlohmann::json::exception&) {
    return "<malformed>";
  }
}

std::string read_by_parts(const std::string& text, const base::JsonParts& parts) {
  try {
    return base::parse_json(text, parts).dump();
  } catch (const nlohmann::json::parse_error&) {
    return "<malformed>";
  }
}

}  // namespace

// A member longer than a part (its key, or the white space before its colon) is a part of its
// own, first or later in its object, and the reading goes on past it.
TEST(OrderedJson, AMemberLongerThanAPartIsAPartOfItsOwn) {
  const std::string big(std::size_t{2} << 20, 'k');
  const std::string blank(std::size_t{2} << 20, ' ');
  std::string others;
  for (int i = 0; i < 30; ++i)  // 30 members of 300 KB: the object spans several parts
    others += ",\"m" + std::to_string(i) + "\": \"" + std::string(300000, 'a' + i % 26) + "\"";
  const std::string long_key = "\"" + big + "\": 1";
  const std::string long_blank = "\"w\"" + blank + ": 2";
  for (const std::string& member : {long_key, long_blank}) {
    for (bool first : {true, false}) {
      std::string text = "{\"head\": 0, \"sessions\": {";
      text += first ? member + others : others.substr(1) + "," + member;
      text += "}, \"tail\": [1]}";
      ASSERT_GE(text.size(), base::JsonParts{}.from);
      EXPECT_EQ(base::parse_json(text).dump(), read_by_reference(text))
          << (first ? "first" : "later") << " member of " << member.size() << " bytes";
    }
  }
}

// Whatever the size and however a text is cut into parts, it is read as it is whole: a NUL
// byte (which ends the lexer's input) with junk after a value at the end of a part, a byte
// order mark before a value, a number beyond a double's range.
TEST(OrderedJson, ReadingInPartsAcceptsExactlyWhatReadingWholeAccepts) {
  const std::string nul("1\0junk", 6);
  const std::string bom =
      "\xEF\xBB\xBF"
      "1";
  const std::string cases[] = {
      "{\"a\": " + nul + ", \"b\": {\"c\": 2}}",
      "{\"a\": {\"x\": " + nul + ", \"y\": 3, \"z\": 4}}",
      "{\"a\": {\"x\": 1, \"y\": " + nul + ", \"z\": 4}}",
      "{\"a\": " + bom + ", \"b\": 2}",
      "{\"a\": {\"x\": 1e400, \"y\": 3}}",
      "{\"a\": {\"x\": 1, \"x\": [2], \"y\": {}, \"x\": 3}, \"a\": {\"z\": null}}",
      "{\"a\": {\"x\": \"\\\"}\", \"y\": [\"]\", {\"q\": -0.5e-3}]}}",
      "{\"a\": {\"x\": 1 2, \"y\": 3}}",
      "{\"a\": 1} " + std::string("\0", 1) + "junk",
  };
  for (const std::string& text : cases)
    for (std::size_t bytes : {1, 8, 20, 1000})
      EXPECT_EQ(read_by_parts(text, {0, bytes}), read_by_reference(text))
          << bytes << "-byte parts of " << text;

  // The same damage at full size: "a" is a part of its own, its text ending in NUL and junk.
  const std::string filler(std::size_t{3} << 20, 'f');
  std::string big = "{\"top\": " + nul + ", \"sessions\": {\"a\": \"" + filler + "\"" +
                    std::string("\0junk", 5) + ", \"b\": \"" + filler + "\", \"c\": \"" + filler +
                    "\"}}";
  EXPECT_THROW(base::parse_json(big), nlohmann::json::parse_error);
  big.replace(big.find(nul), nul.size(), "1");
  EXPECT_THROW(base::parse_json(big), nlohmann::json::parse_error);
}

TEST(OrderedJson, ANumberBeyondADoublesRangeIsAParseError) {
  for (const std::string& text : {std::string("1e400"), std::string("[-1e999]"),
                                  std::string("{\"a\": 2e308}"), std::string(400, '9')}) {
    try {
      base::parse_json(text);
      ADD_FAILURE() << text << " was accepted";
    } catch (const nlohmann::json::parse_error& e) {
      EXPECT_NE(std::string(e.what()).find("number overflow"), std::string::npos) << e.what();
    }
  }
}
