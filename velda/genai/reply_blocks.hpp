#pragma once
// Reading a provider's reply: the fenced code blocks that hold the model and the data, and
// the prose around them. The reply is untrusted text; it is only ever cut apart here.
#include <optional>
#include <string>

namespace velda::genai {

// A reply longer than this many bytes is not read at all: any block of it could run past the
// point where reading stopped, and a block cut there is not the code it looks like.
inline constexpr size_t kMaxReplyChars = 2u << 20;
// The limit as the user reads it: "2 MiB".
std::string reply_limit_text();

// A generated draft. Generation must end with a model, so it takes what it can find.
struct ReplyCode {
  std::optional<std::string> model;  // the block marked rir-model (or model/mod/rir), else
                                     // the first unmarked block
  std::optional<std::string> data;   // the block marked rir-data (or data/dat), else the
                                     // second unmarked block
  std::string notes;                 // the prose outside the blocks, stripped
  bool too_long = false;             // longer than kMaxReplyChars: nothing above was read
};

ReplyCode extract_blocks(const std::string& reply);

// An answer to a question about an existing model. Only a block the reply marks as the whole
// revised model (```rir-model) or data (```rir-data), the markers the feedback prompt asks
// for, is a revision: the first of each kind. Every other block (a plain fence, a `rir` fence
// quoting one constraint, a second rir-model block) is part of what the user reads.
struct ReplyAnswer {
  std::optional<std::string> revised_model;
  std::optional<std::string> revised_data;
  // The reply without the two revision blocks, quoted code kept in place with its fences,
  // stripped. A reply wrapped wholly in one prose fence (```text, ```markdown, ...) is read
  // as what the fence holds.
  std::string text;
  bool too_long = false;  // longer than kMaxReplyChars: nothing above was read
};

ReplyAnswer extract_answer(const std::string& reply);

}  // namespace velda::genai
