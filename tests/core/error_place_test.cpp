// Every error about the user's text keeps its line (and its offset where the lexer or parser
// knows it) as fields, and the text the user reads says the line once, in front.
#include <gtest/gtest.h>

#include "base/log.hpp"
#include "core_test_util.hpp"
#include "velda/core/errors.hpp"

using velda::core::SyntaxError;

namespace {

// One faulty input and the error it must raise: the error's kind as `kind()` names it, its line,
// how its message starts, and the text found at its offset.
struct Case {
  const char* name;
  std::string model;
  std::string data;
  std::string kind;
  int line;
  std::string message_start;
  std::string at;  // the text at the error's offset, empty when the offset is not known
};

}  // namespace

TEST(ErrorPlace, EveryKindOfErrorNamesItsLineOnce) {
  // This model needs data for n, so the data cases reach the data lexer, parser and binding, and
  // empty data raises "no data for 'n'".
  const std::string ok_model = "int n = ...;\ndvar float x;\nminimize x;";
  const std::vector<Case> cases = {
      {"lexer", "int n = 3;\n\nint m = n @ 2;", "", "LexerError", 3,
       "Expected a name, number, string or operator, found unexpected character '@'", "@"},
      {"lexer after a wide character", "string s = \"\xF0\x9F\x98\x80\";\n# x", "", "LexerError", 2,
       "Expected a name, number, string or operator", "#"},
      {"open string", "int n = 1;\nstring s = \"abc\n;", "", "LexerError", 2,
       "Expected '\"' to close the string", "\"abc"},
      {"parser", "dvar float x;\n\nminimise x;", "", "ParseError", 3,
       "Expected a declaration, 'minimize', 'maximize' or 'subject to', found 'minimise'",
       "minimise"},
      {"parser at the end", "dvar float x;\nminimize x", "", "ParseError", 2,
       "Expected ';' after the objective, found the end of the text", ""},
      {"second objective", "dvar float x;\nminimize x;\n\nmaximize x;", "", "ParseError", 4,
       "Expected one objective", "maximize"},
      {"semantic", "dvar float x;\nminimize y;", "", "SemanticError", 2, "'y' is not declared", ""},
      {"data lexer", ok_model, "n = 3;\nm = $;", "LexerError", 2,
       "Expected a name, number, string or operator, found unexpected character '$'", "$"},
      {"data parser", ok_model, "\nn = ;", "ParseError", 2, "Expected a value for 'n', found ';'",
       ";"},
      {"data binding", ok_model, "n = 2.5;", "DataError", 1, "'n' must be int, found 2.5", ""},
      {"missing data", ok_model, "", "DataError", 1, "no data for 'n'", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      core_test::solve_text(c.model, c.data);
      // Reached only if solving returned instead of throwing.
      ADD_FAILURE() << "no error";
    } catch (const SyntaxError& e) {
      EXPECT_EQ(e.kind(), c.kind);
      EXPECT_EQ(e.lineno, c.line);
      const std::string message = e.what();
      // rfind with position 0 is true only when the message begins with the expected start.
      EXPECT_EQ(message.rfind(c.message_start, 0), 0u) << message;
      // The message leaves out the line, so the "Line N: " prefix added below appears once.
      EXPECT_EQ(message.find("Line "), std::string::npos) << message;
      // the text the report and the export show
      const std::string line = "Line " + std::to_string(c.line) + ": ";
      EXPECT_EQ(base::shown(e), line + message);
      EXPECT_EQ(base::describe(e), c.kind + ": " + line + message);
      std::string trace = base::trace_text(e, {"solve"});
      // Only the trace's last line is compared; the lines before it depend on the {"solve"}
      // context.
      EXPECT_EQ(trace.substr(trace.rfind('\n') + 1), c.kind + ": " + line + message);
      if (!c.at.empty()) {
        ASSERT_TRUE(e.offset.has_value());
        // Model errors have empty data and point into the model; data lexer and parser errors
        // point into the data.
        const std::string& text = c.data.empty() && c.kind != "DataError" ? c.model : c.data;
        // Cutting `at`'s length from the offset must give back `at` itself.
        EXPECT_EQ(core_test::tk_cut(text, *e.offset, core_test::tk_length(c.at)), c.at);
      }
    }
  }
}

TEST(ErrorPlace, AnErrorAtTheEndOfTheTextPointsPastTheLastToken) {
  const std::string code = "dvar float x;\nminimize x // no end\n";
  try {
    velda::core::RIRParser().parse(velda::core::RIRLexer().tokenize(code));
    ADD_FAILURE() << "no error";
  } catch (const SyntaxError& e) {
    ASSERT_TRUE(e.offset.has_value());
    // The expected offset is the length of the text through the final "x", so the trailing comment
    // and newline are not counted.
    EXPECT_EQ(*e.offset, core_test::tk_length("dvar float x;\nminimize x"));
  }
}
