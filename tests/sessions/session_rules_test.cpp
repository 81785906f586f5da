// Labels from headers, history row texts and the prompt echo block (no window needed).
#include <gtest/gtest.h>

#include <set>

#include "sessions/session_rules.hpp"

namespace {

// Headers are trimmed and matched without case. A "Solve:" prefix gives Solve, "GenAI: Generating"
// gives Generate, "GenAI: Requesting feedback" gives Ask, and other GenAI headers give GenAI.
// Headers starting with "Export model" give Export. Anything else, including an empty header,
// gives Session.
TEST(SessionLabels, FromHeaders) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Solve: Solving model...", "Solve"},
      {"   SOLVE: SOLVING MODEL...  \n", "Solve"},
      {"GenAI: Generating model and data...", "Generate"},
      {"GenAI: Requesting feedback...", "Ask"},
      {"genai:  Generating", "GenAI"},  // two blanks: not the generation prefix
      {"GenAI: something else", "GenAI"},
      {"Export model...", "Export"},
      {"EXPORT MODEL", "Export"},
      {"Export: script", "Session"},
      {"Solve", "Session"},
      {"", "Session"},
      {"   ", "Session"},
  };
  for (const auto& [header, label] : cases)
    EXPECT_EQ(sessions::label_for_header(header), label) << "header: '" << header << "'";
}

// The row text is "stamp • label". If that is taken, " (2)", " (3)" and so on are tried, and the
// first free one wins. For example, taken {base, base (3)} gives base (2), and base itself is free
// even when (2) is taken.
TEST(SessionRowText, TakesTheFirstFreeCounter) {
  const std::string ts = "2026-12-14 10:00:00";
  const std::string base = ts + " \u2022 Solve";
  const std::vector<std::pair<std::set<std::string>, std::string>> cases = {
      {{}, base},
      {{base}, base + " (2)"},
      {{base, base + " (2)"}, base + " (3)"},
      {{base, base + " (3)"}, base + " (2)"},
      {{base + " (2)"}, base},
      {{ts + " \u2022 solve"}, base},  // compared with case
  };
  for (const auto& [taken, expected] : cases)
    EXPECT_EQ(sessions::unique_row_text(ts, "Solve",
                                        [&](const std::string& t) { return taken.count(t) > 0; }),
              expected);
  // A label that already ends in a counter is kept as it is.
  EXPECT_EQ(sessions::unique_row_text(ts, "Run (2)", [](const std::string&) { return false; }),
            ts + " \u2022 Run (2)");
}

// The echo is a newline, the label and a colon, then the trimmed text when there is any, then an
// Attachments block. Trimmed, non-blank attachments are listed, and the heading appears whenever
// the list is non-empty. A final blank line closes the echo. Text input keeps an empty line, a
// blank mapping text adds none, and no input prints None.
TEST(PromptEcho, TextAndMappingInputs) {
  using P = PromptInput;
  const std::vector<std::tuple<std::string, std::optional<P>, std::string>> cases = {
      {"Prompt", P::from_text("  make a model\n with two lines \n"),
       "\nPrompt:\nmake a model\n with two lines\n\n"},
      {"Prompt", P::from_mapping("make a model", {}), "\nPrompt:\nmake a model\n\n"},
      {"Question", P::from_mapping("", {" /a/b.png ", "c.png\n"}),
       "\nQuestion:\nAttachments:\n- /a/b.png\n- c.png\n\n"},
      {"Question", P::from_mapping("  ", {}), "\nQuestion:\n\n"},
      {"Prompt", P::from_mapping("why?", {"  ", ""}), "\nPrompt:\nwhy?\nAttachments:\n\n"},
      {"Prompt", P::from_text(""), "\nPrompt:\n\n\n"},
      {"Prompt", std::nullopt, "\nPrompt:\nNone\n\n"},
  };
  for (const auto& [label, input, expected] : cases)
    EXPECT_EQ(sessions::prompt_echo(label, input), expected);
}

// Microseconds are printed as six digits only when non-zero, so 250000 µs gives ".250000" and zero
// gives no fraction.
TEST(SessionFileText, SavedAtLeavesOutAZeroFraction) {
  base::Clock::time_point t = base::Clock::from_time_t(1741356309);  // 2025-03-07T14:05:09Z
  EXPECT_EQ(sessions::saved_at_text(t), "2025-03-07T14:05:09+00:00");
  EXPECT_EQ(sessions::saved_at_text(t + std::chrono::microseconds(250000)),
            "2025-03-07T14:05:09.250000+00:00");
}

TEST(SessionFileText, EscapesOnlyWhatJsonRequires) {
  Json value = Json::object();
  value["t"] =
      std::string("q\" b\\ n\n r\r t\t b\b f\f \x01\x1f \x7f / \u00e9 \u2022 \u2028 \U0001F600");
  value["empty_object"] = Json::object();
  value["empty_array"] = Json::array();
  value["list"] = Json::array({"a", nullptr});
  EXPECT_EQ(sessions::session_file_text(value),
            "{\n"
            "  \"t\": \"q\\\" b\\\\ n\\n r\\r t\\t b\\b f\\f \\u0001\\u001f \x7f / \u00e9 \u2022 "
            "\u2028 \U0001F600\",\n"
            "  \"empty_object\": {},\n"
            "  \"empty_array\": [],\n"
            "  \"list\": [\n"
            "    \"a\",\n"
            "    null\n"
            "  ]\n"
            "}");
}

// An invalid byte is replaced rather than causing a failure, and arrays use the same layout as
// objects.
TEST(SessionFileText, InvalidUtf8IsWrittenAsAReplacementCharacter) {
  EXPECT_EQ(sessions::session_file_text(Json::array({std::string("a\xff b")})),
            "[\n  \"a\uFFFD b\"\n]");
}

}  // namespace
