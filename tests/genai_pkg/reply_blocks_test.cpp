// Reading replies: only a block marked as the whole revised model or data is a revision;
// every other fence stays in the text the user reads, in place; a reply wrapped wholly in a
// prose fence is read as what it holds; generation still finds its draft where it can; a
// reply longer than the limit gives nothing at all.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "velda/genai/reply_blocks.hpp"

using velda::genai::extract_answer;
using velda::genai::extract_blocks;
using velda::genai::kMaxReplyChars;

namespace {

struct AnswerCase {
  const char* name;
  std::string reply;
  std::optional<std::string> model, data;
  std::string text;
};

TEST(ExtractAnswer, OnlyMarkedBlocksAreRevisions) {
  const AnswerCase cases[] = {
      {"plain fence quoting a constraint",
       "The constraint\n```\ncap: x + y <= 10;\n```\nis right. Nothing to change.", std::nullopt,
       std::nullopt, "The constraint\n```\ncap: x + y <= 10;\n```\nis right. Nothing to change."},
      {"rir fence quoting a constraint", "Look at\n```rir\ncap: x <= 10;\n```\nNothing to change.",
       std::nullopt, std::nullopt, "Look at\n```rir\ncap: x <= 10;\n```\nNothing to change."},
      {"model and data blocks are taken out, prose around them kept",
       "Raise it.\n\n```rir-model\nm;\n```\n\nand\n\n```rir-data\nd;\n```\nDone.", "m;\n", "d;\n",
       "Raise it.\n\nand\n\nDone."},
      {"info word in another case, with more after it", "```RIR-Model title\nm;\n```", "m;\n",
       std::nullopt, ""},
      {"model/mod/data markers are not the prompt's markers", "```model\nm;\n```\n```data\nd;\n```",
       std::nullopt, std::nullopt, "```model\nm;\n```\n```data\nd;\n```"},
      {"a second rir-model block stays in the text",
       "Old:\n```rir-model\nnew;\n```\n```rir-model\nother;\n```", "new;\n", std::nullopt,
       "Old:\n```rir-model\nother;\n```"},
      {"reply wholly in a text fence", "```text\nThe plan is optimal.\nBuy oats.\n```\n",
       std::nullopt, std::nullopt, "The plan is optimal.\nBuy oats."},
      {"markdown wrapper of four around a revision",
       "````markdown\nChange cap.\n```rir-model\nm;\n```\n````", "m;\n", std::nullopt,
       "Change cap."},
      {"text wrapper of three around a revision",
       "```text\nChange cap.\n```rir-model\nm;\n```\n```", "m;\n", std::nullopt, "Change cap."},
      {"a fence with an info word does not close a block",
       "```\nquoted\n```rir-model\nstill quoted\n```\nafter", std::nullopt, std::nullopt,
       "```\nquoted\n```rir-model\nstill quoted\n```\nafter"},
      {"an unclosed revision runs to the end", "Here:\n```rir-model\nm;\n", "m;\n", std::nullopt,
       "Here:"},
      {"tilde fence and CRLF line ends", "Fix:\r\n~~~rir-data\r\nd;\r\n~~~\r\nok", std::nullopt,
       "d;\n", "Fix:\nok"},
      {"a whole plain fence is quoted code, not unwrapped", "```\nx >= 1;\n```", std::nullopt,
       std::nullopt, "```\nx >= 1;\n```"},
      {"empty reply", "", std::nullopt, std::nullopt, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto answer = extract_answer(c.reply);
    EXPECT_EQ(answer.revised_model, c.model);
    EXPECT_EQ(answer.revised_data, c.data);
    EXPECT_EQ(answer.text, c.text);
  }
}

TEST(ExtractBlocks, GenerationTakesMarkedThenUnmarkedBlocks) {
  auto marked = extract_blocks("Notes.\n```rir\nm;\n```\n```dat\nd;\n```\n");
  EXPECT_EQ(marked.model, "m;\n");
  EXPECT_EQ(marked.data, "d;\n");
  EXPECT_EQ(marked.notes, "Notes.");
  auto unmarked = extract_blocks("```\nm;\n```\ntext\n```\nd;\n```");
  EXPECT_EQ(unmarked.model, "m;\n");
  EXPECT_EQ(unmarked.data, "d;\n");
  EXPECT_EQ(unmarked.notes, "text");
  auto wrapped = extract_blocks("````markdown\nA plan.\n```rir-model\nm;\n```\n````");
  EXPECT_EQ(wrapped.model, "m;\n");
  EXPECT_EQ(wrapped.notes, "A plan.");
}

// A revised model, then a revised data block padded with whole lines to `size` bytes.
std::string padded_revision(size_t size) {
  std::string reply = "Revised.\n```rir-model\nm;\n```\n```rir-data\n";
  const std::string line = "// padding line of the revision\n", closing = "```\n";
  while (reply.size() + line.size() + 3 + closing.size() <= size) reply += line;
  const size_t rest = size - closing.size() - reply.size();  // 3 or more
  return reply + std::string(rest - 1, '/') + "\n" + closing;
}

TEST(ReplyLimit, AReplyPastTheLimitGivesNoCodeAndOneAtItIsReadWhole) {
  const std::string at_limit = padded_revision(kMaxReplyChars);
  ASSERT_EQ(at_limit.size(), kMaxReplyChars);
  auto answer = extract_answer(at_limit);
  EXPECT_FALSE(answer.too_long);
  EXPECT_EQ(answer.revised_model, "m;\n");
  ASSERT_TRUE(answer.revised_data);
  EXPECT_TRUE(answer.revised_data->ends_with("//\n")) << "the data block is whole";
  auto code = extract_blocks(at_limit);
  EXPECT_FALSE(code.too_long);
  EXPECT_EQ(code.data, answer.revised_data);

  // One byte more: the data block would be cut, so neither block is taken, nor any text.
  const std::string past = padded_revision(kMaxReplyChars + 1);
  answer = extract_answer(past);
  EXPECT_TRUE(answer.too_long);
  EXPECT_EQ(answer.revised_model, std::nullopt);
  EXPECT_EQ(answer.revised_data, std::nullopt);
  EXPECT_EQ(answer.text, "");
  code = extract_blocks(past);
  EXPECT_TRUE(code.too_long);
  EXPECT_EQ(code.model, std::nullopt);
  EXPECT_EQ(code.data, std::nullopt);
  EXPECT_EQ(code.notes, "");
}

}  // namespace
