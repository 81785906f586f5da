/*
 * Window-free helpers that turn the composer's text and image list into a request payload, append
 * a session's output block, word the attachment count and size the mode-button gap.
 */
#include "genai/composer_rules.hpp"

#include "base/text.hpp"

namespace genai_area {

std::optional<PromptInput> prompt_payload(std::string_view prompt_text,
                                          const std::vector<std::string>& image_paths) {
  std::string text = base::rstrip(prompt_text);
  if (!image_paths.empty()) return PromptInput::from_mapping(std::move(text), image_paths);
  if (text.empty()) return std::nullopt;
  return PromptInput::from_text(std::move(text));
}

PromptInput with_session_output(const PromptInput& prompt_input, std::string_view session_output) {
  std::string output = base::rstrip(session_output);
  if (output.empty()) return prompt_input;
  std::string block = "<session_output>\n" + output + "\n</session_output>";
  PromptInput out = prompt_input;
  std::string text = base::rstrip(prompt_input.text);
  out.text = (prompt_input.is_mapping && text.empty()) ? block : text + "\n\n" + block;
  return out;
}

std::string attachment_summary(size_t count) {
  if (count == 0) return "No images attached";
  if (count == 1) return "1 image attached";
  return std::to_string(count) + " images attached";
}

int mode_gap_width(int prompt_width) {
  // Adding 2 and taking the remainder again keeps the parity non-negative when the width is below
  // 4. For example, 3 gives ((-1 % 2) + 2) % 2 = 1, so 5, and 10 gives 4.
  return 4 + (((prompt_width - 4) % 2) + 2) % 2;
}

}  // namespace genai_area
