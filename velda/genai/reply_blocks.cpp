// A fence is a line that starts with ``` (after blanks); its info word marks the block. An
// unclosed block runs to the end of the reply.
#include "velda/genai/reply_blocks.hpp"

#include <vector>

#include "base/text.hpp"

namespace velda::genai {
namespace {

enum class Mark { Model, Data, Other, None };

Mark mark_of(std::string info) {
  info = base::lower(base::strip(info));
  if (info.empty()) return Mark::None;
  if (info == "rir-model" || info == "model" || info == "mod" || info == "rir") return Mark::Model;
  if (info == "rir-data" || info == "data" || info == "dat") return Mark::Data;
  return Mark::Other;
}

struct Block {
  Mark mark;
  std::string text;
};

}  // namespace

ReplyCode extract_blocks(const std::string& full_reply) {
  std::string reply = full_reply.substr(0, kMaxReplyChars);
  std::vector<Block> blocks;
  std::string notes;
  bool inside = false;
  size_t pos = 0;
  while (pos < reply.size()) {
    size_t end = reply.find('\n', pos);
    if (end == std::string::npos) end = reply.size();
    std::string line = reply.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    pos = end + 1;
    size_t lead = line.find_first_not_of(" \t");
    bool fence = lead != std::string::npos && line.compare(lead, 3, "```") == 0;
    if (fence) {
      if (inside) {
        inside = false;
      } else {
        inside = true;
        blocks.push_back({mark_of(line.substr(lead + 3)), ""});
      }
      continue;
    }
    if (inside) {
      blocks.back().text += line + "\n";
    } else {
      notes += line + "\n";
    }
  }
  ReplyCode code;
  std::vector<std::string> unmarked;
  for (auto& block : blocks) {
    if (block.mark == Mark::Model && !code.model) code.model = block.text;
    if (block.mark == Mark::Data && !code.data) code.data = block.text;
    if (block.mark == Mark::None) unmarked.push_back(block.text);
  }
  size_t next = 0;
  if (!code.model && next < unmarked.size()) code.model = unmarked[next++];
  if (!code.data && next < unmarked.size()) code.data = unmarked[next++];
  code.notes = base::strip(notes);
  return code;
}

}  // namespace velda::genai
