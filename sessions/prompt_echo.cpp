// The prompt echo block a GenAI request writes into its session before any result.
#include "sessions/session_rules.hpp"
#include "velda/velda_ide_bootstrap.hpp"

namespace sessions {

// Each block starts with a blank line and "label:"; no input gives "None", a plain input its
// stripped text, and a mapping its stripped text plus an attachment list. For example, label
// "Prompt" with text " hi " gives "\nPrompt:\nhi\n\n".
std::string prompt_echo(const std::string& label, const std::optional<PromptInput>& input) {
  std::string out = "\n" + label + ":\n";
  if (!input) return out + "None\n\n";
  if (!input->is_mapping) return out + base::strip(input->text) + "\n\n";
  std::string text = base::strip(input->text);
  if (!text.empty()) out += text + "\n";
  if (!input->images.empty()) {
    out += "Attachments:\n";
    for (const std::string& image : input->images) {
      // Blank paths are skipped, but the "Attachments:" heading is written even when every path is
      // blank.
      std::string path = base::strip(image);
      if (!path.empty()) out += "- " + path + "\n";
    }
  }
  return out + "\n";
}

}  // namespace sessions

std::string SessionsPart::_format_prompt_for_output(
    const std::string& label, const std::optional<PromptInput>& prompt_input) {
  return sessions::prompt_echo(label, prompt_input);
}
