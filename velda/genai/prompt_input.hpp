#pragma once
// A GenAI prompt payload: a plain text, or a mapping with "text" and "images" (each image a
// mapping with "path"). The window builds it; the method modules read it.
#include <string>
#include <vector>

namespace velda::genai {

struct PromptInput {
  bool is_mapping = false;
  std::string text;
  std::vector<std::string> images;  // paths, in attachment order (mapping form only)
  static PromptInput from_text(std::string t) { return PromptInput{false, std::move(t), {}}; }
  static PromptInput from_mapping(std::string t, std::vector<std::string> paths) {
    return PromptInput{true, std::move(t), std::move(paths)};
  }
};

}  // namespace velda::genai
