// The names a model leaves to its data, the search for missing ones, and the success test.
#include "base/error.hpp"
#include "runs/data_checks.hpp"
#include "velda/core/velda_core.hpp"

#include <gtest/gtest.h>

namespace {

using Names = std::set<std::string>;

// Each case pairs a model text with the exact set of names collect_data_names must return. Because
// the result is a std::set, a name declared twice, like N below, appears once.
TEST(DataNames, PatternsAAndBCollectExternalDeclarations) {
  struct Case {
    const char* model;
    Names names;
  };
  // A line break may sit between the type and the name, but brackets split over two lines stop the
  // match. A declaration inside a // comment is still collected. Int and myint show that the type
  // word is matched whole and case-sensitively.
  const Case cases[] = {
      {"int n = ...;", {"n"}},
      {"int n=...;", {"n"}},
      {"float cost[1..3] = ...;", {"cost"}},
      {"float d[1..n][1..m] = ...;", {"d"}},
      {"boolean open[F] = ...; set S = ...;", {"open", "S"}},
      {"int\nn = ...;", {"n"}},                          // white space includes a line break
      {"float c[1..\n3] = ...;", {}},                    // brackets over two lines: not collected
      {"// int hidden = ...;\nint n = 3;", {"hidden"}},  // a commented declaration counts
      {"int n = 3; float x = 2.5;", {}},
      {"", {}},
      {"dvar float+ x[1..3]; int N = ...; int N = ...;", {"N"}},  // listed once
      {"Int n = ...;", {}},                                       // case-sensitive keywords
      {"myint n = ...;", {}},                                     // keyword is a whole word
  };
  // Streaming the model text names the failing case in the test output.
  for (const auto& c : cases) EXPECT_EQ(runs::collect_data_names(c.model), c.names) << c.model;
}

// missing_data_names takes the declared names and the data text and returns those the data never
// assigns or indexes. The result is a sorted vector: the set {n, m} comes back as {m, n}.
TEST(DataNames, MissingNamesAreThoseNeverAssignedOrIndexed) {
  struct Case {
    Names names;
    const char* data;
    std::vector<std::string> missing;
  };
  // A name counts as present when it is a whole word followed, even across a line break, by = or
  // by [. So xcost, my_cost and cost2 leave cost missing, and N does not cover n. A match inside a
  // // comment still counts.
  const Case cases[] = {
      {{"n"}, "n = 3;", {}},
      {{"n"}, "N = 3;", {"n"}},
      {{"cost"}, "cost = [1, 2, 3];", {}},
      {{"cost"}, "x = 1; cost[2] ...", {}},
      {{"cost"}, "cost\n  = [1];", {}},
      {{"cost"}, "xcost = [1]; my_cost = [2];", {"cost"}},
      {{"cost"}, "cost2 = [1];", {"cost"}},
      {{"n"}, "// n = 4 only in a comment", {}},
      {{"n", "m"}, "", {"m", "n"}},
      {{}, "", {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(runs::missing_data_names(c.names, c.data), c.missing) << c.data;
}

// The status word is matched regardless of case but is not trimmed, so " optimal" fails. A
// non-empty solution object makes even "infeasible" a success, and an empty one does not. A null
// or missing status, or a result that is not an object, fails.
TEST(SolveSuccess, SolutionOrSuccessWordDecides) {
  struct Case {
    const char* result;
    bool ok;
  };
  const Case cases[] = {
      {R"({"status": "optimal"})", true},
      {R"({"status": "OPTIMAL"})", true},
      {R"({"status": "Feasible Solution"})", true},
      {R"({"status": "optimal solution"})", true},
      {R"({"status": "Success"})", true},
      {R"({"status": " optimal"})", false},
      {R"({"status": "optimal "})", false},
      {R"({"status": "infeasible"})", false},
      {R"({"status": "infeasible", "solution": {"x": 1}})", true},
      {R"({"status": "infeasible", "solution": {}})", false},
      {R"({"status": null})", false},
      {R"({})", false},
      {R"([1, 2])", false},
      {R"("optimal")", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(runs::solve_succeeded(base::Json::parse(c.result)), c.ok) << c.result;
}

// The message the lexer and parser give when the text is lexed whole and then parsed.
std::optional<std::string> lexed_then_parsed(const std::string& text) {
  // The lexer tokenizes the whole text before the parser sees anything. A lexer error anywhere in
  // the text therefore wins over an earlier parse error.
  try {
    velda::core::RIRDataLexer lexer;
    auto tokens = lexer.tokenize(text);
    velda::core::RIRDataParser().parse(tokens, lexer);
  } catch (const std::exception& e) {
    // Any std::exception from either stage becomes the message that base::shown formats.
    return base::shown(e);
  }
  return std::nullopt;
}

// For each text, data_parse_failure must give exactly the message of lexing and then parsing, or
// nullopt when both succeed.
TEST(DataNames, DataParseFailureIsTheLexerAndParsersFirstFailure) {
  const char* texts[] = {
      "n = 3;\ncost = [1, 2, 3];\n",
      "",
      "// only a comment\n",
      "n = = 3;",
      "n = 3",
      "n = 3;\nn = 4;",
      "n = = 3;\nm = 4 $ 5;",  // a parse error before a lexer error: the lexer's is reported
      "m = \"open string;",
      "a[1] = 2;\na = 3;",
  };
  for (const char* text : texts) {
    std::optional<std::string> expected = lexed_then_parsed(text);
    EXPECT_EQ(runs::data_parse_failure(text), expected) << text;
  }
  // These two anchors keep the loop above from passing vacuously, for instance if both sides
  // returned nullopt for every text.
  EXPECT_FALSE(runs::data_parse_failure("n = 3;\ncost = [1, 2, 3];\n"));
  EXPECT_TRUE(runs::data_parse_failure("n = = 3;"));
}

}  // namespace
