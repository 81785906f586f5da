// The composer's and the GenAI menu's rules that need no window.
#include <gtest/gtest.h>

#include "genai/composer_rules.hpp"
#include "genai/model_choice.hpp"

namespace {

// Renders a payload as one string so each case needs one comparison: "none", or "mapping:" or
// "text:" then the text, then each image path after a "|" in stored order, as in
// "mapping:q|/z/b.png|/a/a.png".
std::string shape(const std::optional<PromptInput>& p) {
  if (!p) return "none";
  std::string out = (p->is_mapping ? "mapping:" : "text:") + p->text;
  for (const auto& image : p->images) out += "|" + image;
  return out;
}

// Trailing white space goes, tabs and line breaks included, while leading blanks and inner blank
// lines stay. Text of blanks alone, even the ideographic space U+3000, counts as empty. Any image
// makes a mapping, its text possibly empty, with the images kept in their given order.
TEST(PromptPayload, TextOrMappingByAttachmentsWithTrailingWhiteSpaceRemoved) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> images;
    std::string expected;
  };
  const Case cases[] = {
      {"leading blanks stay, line ends go", "  word\n\n\n", {}, "text:  word"},
      {"inner line breaks stay", "a\n\nb \t\n", {}, "text:a\n\nb"},
      {"blank text, no image", "  \n\t\n\u3000\n", {}, "none"},
      {"empty", "", {}, "none"},
      {"blanks and one image", "   \n", {"/p/a.png"}, "mapping:|/p/a.png"},
      {"two images in order", "q\n", {"/z/b.png", "/a/a.png"}, "mapping:q|/z/b.png|/a/a.png"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(shape(genai_area::prompt_payload(c.text, c.images)), c.expected) << c.name;
}

// The output loses its trailing blank lines before it is wrapped, and the text loses its trailing
// blanks ("Why? \n" becomes "Why?"). A blank line joins them, the block stands alone after empty
// text, and blank output adds nothing.
TEST(PromptPayload, SessionOutputBlockFollowsTheTextOrStandsAlone) {
  const std::string block = "<session_output>\nline 1\n\nline 2\n</session_output>";
  struct Case {
    const char* name;
    PromptInput input;
    std::string output;
    std::string expected;
  };
  const Case cases[] = {
      {"text", PromptInput::from_text("Why?"), "line 1\n\nline 2\n\n\n", "text:Why?\n\n" + block},
      {"mapping with text", PromptInput::from_mapping("Why? \n", {"/i.png"}), "line 1\n\nline 2",
       "mapping:Why?\n\n" + block + "|/i.png"},
      {"mapping without text", PromptInput::from_mapping("", {"/i.png", "/j.png"}),
       "line 1\n\nline 2 \n", "mapping:" + block + "|/i.png|/j.png"},
      {"blank session", PromptInput::from_text("Why?"), " \n\n\t", "text:Why?"},
      {"no session", PromptInput::from_mapping("", {"/i.png"}), "", "mapping:|/i.png"},
  };
  for (const Case& c : cases) {
    // Compared after the call, this copy shows that the argument is left unchanged.
    const PromptInput before = c.input;
    EXPECT_EQ(shape(genai_area::with_session_output(c.input, c.output)), c.expected) << c.name;
    EXPECT_EQ(shape(c.input), shape(before)) << c.name << ": the input is left as it was";
  }
}

// Of the counts tried, only 1 takes the singular. The gap cases pair even widths, 300 and 0, with
// 4, and odd ones, 301, 1 and -3, with 5.
TEST(ComposerRules, AttachmentSummaryAndModeGap) {
  EXPECT_EQ(genai_area::attachment_summary(0), "No images attached");
  EXPECT_EQ(genai_area::attachment_summary(1), "1 image attached");
  EXPECT_EQ(genai_area::attachment_summary(3), "3 images attached");
  EXPECT_EQ(genai_area::attachment_summary(12), "12 images attached");
  const std::pair<int, int> gaps[] = {{300, 4}, {301, 5}, {1, 5}, {0, 4}, {-3, 5}};
  for (const auto& [width, gap] : gaps) EXPECT_EQ(genai_area::mode_gap_width(width), gap) << width;
}

// Code point order puts "A" before "a", and "é" and "中" after every ASCII letter; both "z" stay.
TEST(ModelChoice, ItemsAreSortedByCodePointAndRepeatsKept) {
  EXPECT_EQ(genai_area::menu_order({"b", "A", "a"}), (std::vector<std::string>{"A", "a", "b"}));
  EXPECT_EQ(genai_area::menu_order({"\u00e9", "z", "Z", "\u4e2d", "z"}),
            (std::vector<std::string>{"Z", "z", "z", "\u00e9", "\u4e2d"}));
}

// The cases give the order. A chosen pair still listed is kept, with the last field false.
// Otherwise a listed desired pair is picked, with it true. A chosen pair with nothing desired
// gives no change. Failing all of these, google's "b" is picked: first as listed rather than "A"
// as sorted, since openai lists none. Empty names count as unset.
TEST(ModelChoice, RestoreRulesInOrder) {
  const Json models = Json::parse(R"({"openai": [], "google": ["b", "A", "a"], "ollama": ["m1"]})");
  using P = genai_area::ModelPair;
  using S = genai_area::Selection;
  struct Case {
    const char* name;
    P chosen, desired;
    std::optional<S> expected;
  };
  const Case cases[] = {
      {"chosen still offered: mark only",
       {"ollama", "m1"},
       {"google", "a"},
       S{"ollama", "m1", false}},
      {"desired offered", {}, {"google", "A"}, S{"google", "A", true}},
      {"chosen gone, desired offered", {"openai", "gone"}, {"google", "a"}, S{"google", "a", true}},
      {"chosen gone, nothing desired: it stays", {"openai", "gone"}, {}, std::nullopt},
      {"desired gone: first listed model of the first provider",
       {},
       {"openai", "gone"},
       S{"google", "b", true}},
      {"desired of an unknown provider", {}, {"mistral", "m1"}, S{"google", "b", true}},
      {"an empty name counts as unset", {"ollama", ""}, {"", "m1"}, S{"google", "b", true}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(genai_area::restore_selection(models, c.chosen, c.desired), c.expected) << c.name;
  EXPECT_EQ(genai_area::restore_selection(Json::parse(R"({"ollama": ["q", "p"]})"), {}, {}),
            (S{"ollama", "q", true}));
  EXPECT_FALSE(
      genai_area::has_models(Json::parse(R"({"openai": [], "google": [], "ollama": []})")));
  EXPECT_TRUE(genai_area::has_models(Json::parse(R"({"ollama": ["m"]})")));
}

}  // namespace
