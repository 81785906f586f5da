/*
 * Tests of the model lexer (RIRLexer) and the data lexer (RIRDataLexer), each run through tokenize
 * on a string. Most checks compare the sequence of token type names with an expected list and then
 * require every token's index and value to cut its own text back out of the source, so offsets
 * stay right past comments, line breaks and wide characters. Error tests check the reported line,
 * the message's opening words and the kind. The last test values number tokens with number_value
 * and written_as_int, from the token text alone.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core_test_util.hpp"
#include "velda/core/scanner.hpp"
#include "velda/core/velda_core.hpp"

using namespace velda::core;
using core_test::tk_cut;
using core_test::tk_length;

namespace {

// Type names in token order, so a whole line compares with one vector and a mismatch prints both.
std::vector<std::string> types_of(const std::vector<Token>& toks) {
  std::vector<std::string> out;
  for (const auto& t : toks) out.emplace_back(t.type);
  return out;
}

// tk_cut at the token's index over tk_length of its value must give the value back; an offset that
// drifts, for instance after a character of several bytes, fails here for every later token.
void expect_cuts_back(const std::string& code, const std::vector<Token>& toks) {
  for (const auto& t : toks)
    EXPECT_EQ(tk_cut(code, t.index, tk_length(t.value)), std::string(t.value))
        << t.type << " at " << t.index << " in: " << code;
}

}  // namespace

TEST(RIRLexer, GivesTheKindsOfTheLanguage) {
  struct Case {
    std::string code;
    std::vector<std::string> types;
  };
  // A minus is MINUS after a name and UMINUS at the start or after an operator. "subject to" is
  // one SUBJECT_TO even across a line break, but "subject" alone is a NAME. "3." gives NUMBER then
  // DOT. Words that merely begin with a keyword, such as "integer", stay NAMEs.
  const std::vector<Case> cases = {
      {"dvar int+ n;", {"DVAR", "INT_POS", "NAME", "SEMI"}},
      {"dvar float+ y[I];", {"DVAR", "FLOAT_POS", "NAME", "LBRACKET", "NAME", "RBRACKET", "SEMI"}},
      {"int n = ...;", {"INT", "NAME", "ASSIGN", "ELLIPSIS", "SEMI"}},
      {"range R = 1..n;", {"RANGE", "NAME", "ASSIGN", "NUMBER", "DOTDOT", "NAME", "SEMI"}},
      {"subject to {", {"SUBJECT_TO", "LBRACE"}},
      {"subject\n  to {", {"SUBJECT_TO", "LBRACE"}},
      {"subject = 1", {"NAME", "ASSIGN", "NUMBER"}},
      {"a <= b >= c == d != e < f > g",
       {"NAME", "LE", "NAME", "GE", "NAME", "EQ", "NAME", "NEQ", "NAME", "LT", "NAME", "GT",
        "NAME"}},
      {"x - -1", {"NAME", "MINUS", "UMINUS", "NUMBER"}},
      {"-(x) - 2", {"UMINUS", "LPAREN", "NAME", "RPAREN", "MINUS", "NUMBER"}},
      {"a.cost", {"NAME", "DOT", "NAME"}},
      {"tuple Arc { string from; }",
       {"TUPLE", "NAME", "LBRACE", "STRING", "NAME", "SEMI", "RBRACE"}},
      {"{string} S = {\"a\", \"b\"};",
       {"LBRACE", "STRING", "RBRACE", "NAME", "ASSIGN", "LBRACE", "STRING_LITERAL", "COMMA",
        "STRING_LITERAL", "RBRACE", "SEMI"}},
      {"boolean b = true; // note",
       {"BOOLEAN", "NAME", "ASSIGN", "BOOLEAN_LITERAL", "SEMI", "COMMENT"}},
      {"/* a\nb */ param set", {"COMMENT", "PARAM", "SET"}},
      {"minimize maximize sum forall in", {"MINIMIZE", "MAXIMIZE", "SUM", "FORALL", "IN"}},
      {"1.5e3 2E-2 7 3.", {"NUMBER", "NUMBER", "NUMBER", "NUMBER", "DOT"}},
      {"!a && b || c", {"NOT", "NAME", "AND", "NAME", "OR", "NAME"}},
      {"integer floats", {"NAME", "NAME"}},
  };
  for (const auto& c : cases) {
    auto toks = RIRLexer().tokenize(c.code);
    EXPECT_EQ(types_of(toks), c.types) << c.code;
    expect_cuts_back(c.code, toks);
  }
}

TEST(RIRLexer, CountsLinesAndTkOffsetsPastWideCharacters) {
  const std::string code =
      "// café 😀 comment\n"
      "string s = \"😀é\"; /* 😀\n😀 */ int n = 3;\n"
      "float x = 1;";
  auto toks = RIRLexer().tokenize(code);
  expect_cuts_back(code, toks);
  ASSERT_GE(toks.size(), 3u);
  EXPECT_EQ(toks[0].type, "COMMENT");
  EXPECT_EQ(toks[0].lineno, 1);
  // "// café " is 8 units, the emoji two: "s" of "string" starts at 18 + 1 (line feed).
  EXPECT_EQ(toks[1].index, 19);
  EXPECT_EQ(toks[1].lineno, 2);
  const Token& last = toks.back();
  EXPECT_EQ(last.value, ";");
  EXPECT_EQ(last.lineno, 4);
  const Token* n = nullptr;
  for (const auto& t : toks)
    if (t.value == "n") n = &t;
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->lineno, 3);
}

TEST(RIRLexer, ReportsBadInputWithLine) {
  struct Case {
    std::string code;
    int line;
    std::string start;
  };
  const std::vector<Case> cases = {
      {"int n = 3;\nint m = @;", 2,
       "Expected a name, number, string or operator, found unexpected character '@'"},
      {"a & b", 1, "Expected '&&', found unexpected character '&'"},
      {"x\n\"open", 2, "Expected '\"' to close the string"},
      {"/* never\nclosed", 1, "Expected '*/' to close the comment"},
      {"int é = 1;", 1,
       "Expected a name, number, string or operator, found unexpected character 'é'"},
  };
  for (const auto& c : cases) {
    try {
      RIRLexer().tokenize(c.code);
      ADD_FAILURE() << "no error for " << c.code;
    } catch (const LexerError& e) {
      EXPECT_EQ(e.lineno, c.line) << c.code;
      EXPECT_EQ(std::string(e.what()).rfind(c.start, 0), 0u) << e.what();
      EXPECT_EQ(e.kind(), "LexerError");
    }
  }
}

// In data text "int" and "dvar" are plain NAMEs, while "param" and "set" keep their keywords; "-3"
// still splits into UMINUS and NUMBER.
TEST(RIRDataLexer, KnowsOnlyTheDataKeywords) {
  const std::string code = "param n = -3; set S = {int, dvar}; b = true;";
  auto toks = RIRDataLexer().tokenize(code);
  EXPECT_EQ(types_of(toks),
            (std::vector<std::string>{"PARAM", "NAME", "ASSIGN", "UMINUS", "NUMBER", "SEMI", "SET",
                                      "NAME", "ASSIGN", "LBRACE", "NAME", "COMMA", "NAME", "RBRACE",
                                      "SEMI", "NAME", "ASSIGN", "BOOLEAN_LITERAL", "SEMI"}));
}

// Each example's .mod goes to the model lexer and its .dat to the data lexer. A .mod must also
// open with a comment, and the empty-file assert keeps front() from being called on no tokens.
TEST(RIRLexer, EveryExampleCutsBackExactly) {
  for (const auto& name : core_test::example_names()) {
    for (const char* ext : {".mod", ".dat"}) {
      std::string code = core_test::read_file(core_test::examples_dir() + "/" + name + ext);
      ASSERT_FALSE(code.empty()) << name << ext;
      auto toks =
          std::string(ext) == ".mod" ? RIRLexer().tokenize(code) : RIRDataLexer().tokenize(code);
      expect_cuts_back(code, toks);
      if (std::string(ext) == ".mod") {
        EXPECT_EQ(toks.front().type, "COMMENT") << name;
      }
    }
  }
}

// A number is read from its token alone: what follows it in the text (a '.', an 'x', an
// exponent that the lexer did not take) does not change its value.
TEST(RIRLexer, NumbersAreReadFromTheirTokenAlone) {
  struct Case {
    std::string code;
    double value;
    bool is_int;
  };
  // The value depends only on the token's text: "0x1A" reads as 0, "1.e5" as 1 and "2e+" as 2, all
  // counted as integers. "1e400" overflows to infinity and "1e-400" underflows to 0; neither
  // counts as an integer.
  const std::vector<Case> cases = {
      {"0x1A", 0, true},     {"1.e5", 1, true},          {"2e+", 2, true},
      {"1..3", 1, true},     {"1.5e3", 1500, false},     {"007", 7, true},
      {"2.50;", 2.5, false}, {"1e400", INFINITY, false}, {"1e-400", 0, false},
  };
  for (const auto& c : cases) {
    auto toks = RIRDataLexer().tokenize(c.code);
    ASSERT_FALSE(toks.empty()) << c.code;
    // Asserting NUMBER first makes sure number_value is only ever given the text of a number
    // token.
    ASSERT_EQ(toks[0].kind, Tok::NUMBER) << c.code;
    EXPECT_EQ(number_value(toks[0].value), c.value) << c.code;
    EXPECT_EQ(written_as_int(toks[0].value), c.is_int) << c.code;
  }
}
