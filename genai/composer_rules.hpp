#pragma once
// The composer's rules that need no window: the prompt payload built from the prompt text and
// the attached images, the session output block of "Attach output", the attachment summary
// and the gap of the mode control.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/text.hpp"
#include "velda/genai/prompt_input.hpp"

using base::Json;
// A GenAI prompt payload: a text, or a mapping with "text" and "images" (each a "path").
using PromptInput = velda::genai::PromptInput;

namespace genai_area {

// The payload of a prompt: the text with trailing white space removed when no image is
// attached (none when that text is blank), else the mapping of that text (possibly empty)
// and the image paths in attachment order.
std::optional<PromptInput> prompt_payload(std::string_view prompt_text,
                                          const std::vector<std::string>& image_paths);

// The payload with a session's output appended as "<session_output>\n...\n</session_output>",
// one empty line after the text (alone when the text is empty). A session output that is
// blank after removing trailing white space leaves the payload as it is.
PromptInput with_session_output(const PromptInput& prompt_input, std::string_view session_output);

// "No images attached", "1 image attached", "<n> images attached".
std::string attachment_summary(size_t count);

// The width of the gap between the two mode buttons for a prompt this wide: 5 for an odd
// width, 4 for an even one.
int mode_gap_width(int prompt_width);

}  // namespace genai_area
