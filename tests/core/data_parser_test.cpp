/*
 * Tests the data-file parser. One test reads a text holding each kind of value and checks the
 * kinds, numbers, texts, keys and the line kept for an entry. Another feeds malformed entries to
 * both the token-list parse (parse_data here) and parse_data_text and expects the same line and
 * message start from each. Another requires both parses to agree on every example data file. The
 * last checks that a list of plain numbers reads the same by visiting and by index.
 */
#include <gtest/gtest.h>

#include "core_test_util.hpp"
#include "velda/core/data.hpp"
#include "velda/core/velda_core.hpp"

using namespace velda::core;

namespace {

// Parses the token-list way: the whole text is tokenized first, and the parser is given both the
// tokens and the lexer that made them.
std::shared_ptr<DataSet> parse_data(const std::string& code) {
  RIRDataLexer lexer;
  auto toks = lexer.tokenize(code);
  return RIRDataParser().parse(toks, lexer);
}

}  // namespace

TEST(RIRDataParser, ReadsEveryKindOfValue) {
  auto d = parse_data(
      "param n = 3;\n"
      "x = -2.5;\n"
      "name = \"North \\\"pole\\\"\";\n"
      "flag = false;\n"
      "set S = {a, \"b c\", 3};\n"
      "v = [1, 2, 3,];\n"
      "m = [[1, 2], [3, 4]];\n"
      "k = [NY: 10, \"LA\": 20];\n"
      "arcs = {<\"a\", \"b\", 1.5>, <b, c, 2>};\n"
      "tk = [<a, b>: 7];\n"
      "r = 1..4;\n"
      "cost[\"a\"][\"b\"] = 4;\n"
      "cost[\"a\"][\"c\"] = 5;\n"
      "cost[\"d\", \"b\"] = 6;\n");
  // Fourteen statements but twelve entries, because the three cost[...] statements merge into one
  // entry.
  ASSERT_EQ(d->entries.size(), 12u);
  EXPECT_EQ(d->find("n")->value.number, 3);
  EXPECT_TRUE(d->find("n")->value.is_int);
  EXPECT_EQ(d->find("x")->value.number, -2.5);
  EXPECT_FALSE(d->find("x")->value.is_int);
  // The escaped quotes inside the string come back as plain quote characters.
  EXPECT_EQ(d->find("name")->value.text(), "North \"pole\"");
  EXPECT_EQ(d->find("flag")->value.kind, DataValue::Bool);
  const DataValue& s = d->find("S")->value;
  EXPECT_EQ(s.kind, DataValue::Set);
  ASSERT_EQ(s.items().size(), 3u);
  EXPECT_EQ(s.items()[1].text(), "b c");
  // Nested list: the second inner list's first item is 3.
  EXPECT_EQ(d->find("m")->value.items()[1].item(0).number, 3);
  const DataValue& k = d->find("k")->value;
  EXPECT_EQ(k.kind, DataValue::Keyed);
  EXPECT_EQ(k.keys()[1].text(), "LA");
  EXPECT_EQ(k.items()[1].number, 20);
  const DataValue& arcs = d->find("arcs")->value;
  EXPECT_EQ(arcs.items()[1].kind, DataValue::Tuple);
  EXPECT_EQ(arcs.items()[1].items()[2].number, 2);
  EXPECT_EQ(d->find("tk")->value.keys()[0].kind, DataValue::Tuple);
  EXPECT_EQ(d->find("r")->value.kind, DataValue::Range);
  const DataValue& cost = d->find("cost")->value;
  ASSERT_EQ(cost.kind, DataValue::Keyed);
  // The bracket-by-bracket form cost["a"]["b"] and the comma form cost["d", "b"] fill the same
  // keyed entry, grouped by first index.
  ASSERT_EQ(cost.keys().size(), 2u);  // "a" and "d"
  // The first key's group ("a") holds 4 then 5, so its second item is the value given for "c".
  EXPECT_EQ(cost.items()[0].items()[1].number, 5);
  EXPECT_EQ(d->find("cost")->line, 12);
}

// Each case gives a text, the line the error must report and the text the message must begin with.
TEST(RIRDataParser, RejectsInvalidDataWithLineAndMessage) {
  struct Case {
    std::string code;
    int line;
    std::string start;
  };
  const std::vector<Case> invalid = {
      {"n = 3\nm = 4;", 2, "Expected ';' after the value of 'n', found 'm'"},
      {"n 3;", 1, "Expected '=' after 'n', found '3'"},
      {"= 3;", 1, "Expected a name at the start of a data entry, found '='"},
      {"v = [1, 2;", 1, "Expected ']' or ',' in the list, found ';'"},
      {"s = {1, 2", 1, "Expected '}' or ',' in the set, found the end of the text"},
      {"t = <1, 2;", 1, "Expected '>' or ',' in the tuple, found ';'"},
      {"k = [a: 1, 2];", 1, "Expected ':' after the key in the list, found ']'"},
      {"k = [1, a: 2];", 1, "Expected ',' or ']' in the list, found ':'"},
      {"n = 1;\nn = 2;", 2,
       "Expected one value for 'n', found a second one (the first is on line 1)"},
      {"c[1] = 1;\nc[1] = 2;", 2, "Expected one value for 'c' at this index"},
      {"c = 1;\nc[1] = 2;", 2, "Expected 'c' to be given entry by entry"},
      {"n = -a;", 1, "Expected a number after '-', found 'a'"},
      {"r = a..3;", 1, "Expected numbers on both sides of '..'"},
      {"\n\nn = ;", 3, "Expected a value for 'n', found ';'"},
  };
  // the token-list parse and the one-pass parse that solve uses must agree
  for (auto* parse : {&parse_data, &parse_data_text}) {
    // The outer loop runs every case through both parse functions, so they must report identical
    // lines and message starts.
    for (const auto& c : invalid) {
      try {
        parse(c.code);
        ADD_FAILURE() << "no error for " << c.code;
      } catch (const ParseError& e) {
        EXPECT_EQ(e.lineno, c.line) << c.code;
        // rfind(start, 0) returns 0 only when the message begins with start, so a message may
        // carry more text after it.
        EXPECT_EQ(std::string(e.what()).rfind(c.start, 0), 0u) << c.code << "\n  -> " << e.what();
      }
    }
  }
}

// The two parses must give the same number of entries, in the same order, with the same names and
// the same describe_data summaries.
TEST(RIRDataParser, ParsesEveryExampleDataBothWays) {
  for (const auto& name : core_test::example_names()) {
    std::string code = core_test::read_file(core_test::examples_dir() + "/" + name + ".dat");
    std::shared_ptr<DataSet> listed, streamed;
    EXPECT_NO_THROW(listed = parse_data(code)) << name;
    EXPECT_NO_THROW(streamed = parse_data_text(code)) << name;
    // Stops here if either parse threw, since the lines below dereference both results.
    ASSERT_TRUE(listed && streamed);
    ASSERT_EQ(listed->entries.size(), streamed->entries.size()) << name;
    for (size_t i = 0; i < listed->entries.size(); ++i) {
      EXPECT_EQ(listed->entries[i].name, streamed->entries[i].name);
      EXPECT_EQ(describe_data(listed->entries[i].value), describe_data(streamed->entries[i].value));
    }
  }
}

// A list of plain numbers is held packed; every way of reading it gives the values, the
// whole-number flags and the lines the file gives, and a list that turns out mixed keeps its
// order.
TEST(RIRDataParser, ListsOfNumbersReadTheSameHoweverTheyAreHeld) {
  auto d = parse_data(
      "a = [1, 2.5,\n"
      "  -3, 4e0,\n"
      "\n"
      "  5];\n"
      "b = [1, 2, \"x\", 3];\n"
      "c = [[1], [2, \"y\"]];\n");
  struct Item {
    DataValue::Kind kind;
    double number;
    bool is_int;
    int line;
    std::string text;
  };
  // Collects every item both through for_each_item and through item(i), checks that kind, number
  // and line agree pair by pair, and returns the visited ones.
  auto items_of = [](const DataValue& v) {
    std::vector<Item> by_visit, by_index;
    v.for_each_item([&](const DataValue& it, size_t) {
      by_visit.push_back({it.kind, it.number, it.is_int, it.line, it.text()});
    });
    for (size_t i = 0; i < v.count(); ++i) {
      DataValue it = v.item(i);
      by_index.push_back({it.kind, it.number, it.is_int, it.line, it.text()});
    }
    EXPECT_EQ(by_visit.size(), by_index.size());
    for (size_t i = 0; i < std::min(by_visit.size(), by_index.size()); ++i) {
      EXPECT_EQ(by_visit[i].kind, by_index[i].kind);
      EXPECT_EQ(by_visit[i].number, by_index[i].number);
      EXPECT_EQ(by_visit[i].line, by_index[i].line);
    }
    return by_visit;
  };
  auto a = items_of(d->find("a")->value);
  ASSERT_EQ(a.size(), 5u);
  const double numbers[] = {1, 2.5, -3, 4, 5};
  const bool whole[] = {true, false, true, false, true};
  const int lines[] = {1, 1, 2, 2, 4};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(a[i].number, numbers[i]) << i;
    EXPECT_EQ(a[i].is_int, whole[i]) << i;
    EXPECT_EQ(a[i].line, lines[i]) << i;
  }
  auto b = items_of(d->find("b")->value);
  ASSERT_EQ(b.size(), 4u);
  EXPECT_EQ(b[2].kind, DataValue::String);
  EXPECT_EQ(b[2].text, "x");
  EXPECT_EQ(b[3].number, 3);
  EXPECT_EQ(b[3].line, 5);
  EXPECT_EQ(describe_data(d->find("a")->value), "a list of 5 values");
  const DataValue& c = d->find("c")->value;
  ASSERT_EQ(c.count(), 2u);
  EXPECT_EQ(c.item(1).count(), 2u);
  EXPECT_EQ(c.item(1).item(1).text(), "y");
}
