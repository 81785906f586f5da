#include <gtest/gtest.h>

#include "base/json.hpp"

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
