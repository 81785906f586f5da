// Fences follow the common Markdown rule: an opening line starts (after blanks) with three or
// more backticks or tildes and may carry an info word that marks the block; a closing line is
// the same character at least as many times and nothing else. An unclosed block runs to the
// end of the reply.
#include "velda/genai/reply_blocks.hpp"

#include <vector>

#include "base/text.hpp"

namespace velda::genai {
namespace {

// One piece of a reply: a run of prose lines, or a fenced block with its fence lines.
struct Piece {
  bool fenced = false;
  std::string info;  // the block's info word, lower case
  std::string body;  // the lines inside the fences (fenced) or the prose lines
  std::string raw;   // the piece as the reply wrote it, fences included
  bool closed = true;
};

struct Fence {
  char mark = 0;
  size_t length = 0;
  std::string rest;  // what follows the fence characters, stripped
};

std::optional<Fence> fence_of(const std::string& line) {
  size_t lead = line.find_first_not_of(" \t");
  if (lead == std::string::npos || (line[lead] != '`' && line[lead] != '~')) return std::nullopt;
  Fence fence{line[lead], 0, ""};
  size_t i = lead;
  while (i < line.size() && line[i] == fence.mark) ++i;
  fence.length = i - lead;
  if (fence.length < 3) return std::nullopt;
  fence.rest = base::strip(line.substr(i));
  // A backtick fence's info cannot hold a backtick: such a line is inline code.
  if (fence.mark == '`' && fence.rest.find('`') != std::string::npos) return std::nullopt;
  return fence;
}

std::string first_word(const std::string& info) {
  size_t end = info.find_first_of(" \t{");
  return base::lower(info.substr(0, end));
}

std::vector<Piece> pieces_of(const std::string& reply) {
  std::vector<Piece> pieces;
  std::optional<Fence> open;
  auto prose = [&]() -> Piece& {
    if (pieces.empty() || pieces.back().fenced) pieces.push_back(Piece{});
    return pieces.back();
  };
  size_t pos = 0;
  while (pos < reply.size()) {
    size_t end = reply.find('\n', pos);
    if (end == std::string::npos) end = reply.size();
    std::string line = reply.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    pos = end + 1;
    std::optional<Fence> fence = fence_of(line);
    if (open) {
      Piece& block = pieces.back();
      block.raw += line + "\n";
      if (fence && fence->mark == open->mark && fence->length >= open->length &&
          fence->rest.empty()) {
        open.reset();
        block.closed = true;
      } else {
        block.body += line + "\n";
      }
    } else if (fence) {
      open = fence;
      pieces.push_back(Piece{true, first_word(fence->rest), "", line + "\n", false});
    } else {
      Piece& text = prose();
      text.body += line + "\n";
      text.raw += line + "\n";
    }
  }
  return pieces;
}

bool is_prose_word(const std::string& info) {
  return info == "text" || info == "txt" || info == "plain" || info == "plaintext" ||
         info == "markdown" || info == "md";
}

bool blank(const std::string& text) {
  return base::strip(text).empty();
}

// The inside of a reply wrapped wholly in one prose fence: the first line opens it, the last
// closes it, and what lies between reads as a reply of its own (its fences balanced). Replies
// wrap a whole answer in ```text, or in ````markdown around fences of three.
std::optional<std::string> unwrapped(const std::string& reply) {
  std::vector<std::string> lines;
  for (const auto& line : base::splitlines(base::strip(reply))) lines.push_back(line);
  if (lines.size() < 2) return std::nullopt;
  std::optional<Fence> first = fence_of(lines.front()), last = fence_of(lines.back());
  if (!first || !last || !is_prose_word(first_word(first->rest)) || !last->rest.empty() ||
      last->mark != first->mark || last->length < first->length)
    return std::nullopt;
  std::string inner;
  for (size_t i = 1; i + 1 < lines.size(); ++i) inner += lines[i] + "\n";
  for (const auto& piece : pieces_of(inner))
    if (piece.fenced && !piece.closed) return std::nullopt;
  return inner;
}

// Three or more line breaks in a row (what a removed block leaves) become two.
std::string squeeze_blank_lines(const std::string& text) {
  std::string out;
  size_t run = 0;
  for (char c : text) {
    if (c == '\n') {
      if (++run > 2) continue;
    } else if (c != ' ' && c != '\t' && c != '\r') {
      run = 0;
    }
    out.push_back(c);
  }
  return out;
}

}  // namespace

std::string reply_limit_text() {
  return std::to_string(kMaxReplyChars >> 20) + " MiB";
}

ReplyCode extract_blocks(const std::string& full_reply) {
  ReplyCode code;
  code.too_long = full_reply.size() > kMaxReplyChars;
  if (code.too_long) return code;
  std::string reply = full_reply;
  if (auto inner = unwrapped(reply)) reply = *inner;
  std::string notes;
  std::vector<std::string> unmarked;
  for (const auto& piece : pieces_of(reply)) {
    if (!piece.fenced) {
      notes += piece.body;
      continue;
    }
    const std::string& info = piece.info;
    if (info == "rir-model" || info == "model" || info == "mod" || info == "rir") {
      if (!code.model) code.model = piece.body;
    } else if (info == "rir-data" || info == "data" || info == "dat") {
      if (!code.data) code.data = piece.body;
    } else if (info.empty()) {
      unmarked.push_back(piece.body);
    }
  }
  size_t next = 0;
  if (!code.model && next < unmarked.size()) code.model = unmarked[next++];
  if (!code.data && next < unmarked.size()) code.data = unmarked[next++];
  code.notes = base::strip(notes);
  return code;
}

ReplyAnswer extract_answer(const std::string& full_reply) {
  ReplyAnswer answer;
  answer.too_long = full_reply.size() > kMaxReplyChars;
  if (answer.too_long) return answer;
  std::string reply = full_reply;
  if (auto inner = unwrapped(reply)) reply = *inner;
  std::string text;
  for (const auto& piece : pieces_of(reply)) {
    if (piece.fenced && piece.info == "rir-model" && !answer.revised_model) {
      answer.revised_model = piece.body;
      continue;
    }
    if (piece.fenced && piece.info == "rir-data" && !answer.revised_data) {
      answer.revised_data = piece.body;
      continue;
    }
    text += piece.raw;
  }
  if (blank(text)) text.clear();
  answer.text = base::strip(squeeze_blank_lines(text));
  return answer;
}

}  // namespace velda::genai
