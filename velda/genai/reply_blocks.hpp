#pragma once
// Reading a provider's reply: the fenced code blocks that hold the model and the data, and
// the prose around them. The reply is untrusted text; it is only ever cut apart here.
#include <optional>
#include <string>

namespace velda::genai {

// Replies above this size are read only up to it.
inline constexpr size_t kMaxReplyChars = 2u << 20;

struct ReplyCode {
  std::optional<std::string> model;  // the block marked rir-model (or model/mod/rir), else
                                     // the first unmarked block
  std::optional<std::string> data;   // the block marked rir-data (or data/dat), else the
                                     // second unmarked block
  std::string notes;                 // the prose outside the blocks, stripped
};

ReplyCode extract_blocks(const std::string& reply);

}  // namespace velda::genai
