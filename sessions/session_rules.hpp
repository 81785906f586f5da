#pragma once
// The rules of the output history that need no window: session labels, history row texts,
// the prompt echo block and the text of the session file.
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/text.hpp"
#include "base/time.hpp"
#include "sessions/output_history.hpp"
#include "velda/genai/prompt_input.hpp"

using base::Json;
using PromptInput = velda::genai::PromptInput;

namespace sessions {

// The most of a session file the window reads: it holds the whole history, far more than one
// model, so it has its own, higher limit than other files.
inline constexpr std::size_t kMaxSessionFileBytes = std::size_t{1} << 30;

// The label a session gets from the header it was opened with ("Solve", "Generate", ...).
std::string label_for_header(std::string_view header);

// "<timestamp> • <label>", with " (n)" added (n = 2, 3, ...) until `taken` says it is free.
std::string unique_row_text(const std::string& timestamp, const std::string& label,
                            const std::function<bool(const std::string&)>& taken);

// The block that repeats a GenAI prompt in its session; an absent payload reads "None".
std::string prompt_echo(const std::string& label, const std::optional<PromptInput>& input);

// The session file's text: indent 2, texts escaped only where JSON requires, non-ASCII as
// itself, no final line break.
std::string session_file_text(const Json& state);

// What a rewrite of the session file writes: the members in order, the history's five tables
// standing as null in `members` and written from its records (shared, never changed from then
// on), whose kept entries are copied as they were read from `file`; "output_session_ids"
// likewise written from `ids` when it stands as null.
struct SessionState {
  Json members = Json::object();
  SessionRecords sessions;
  FileBytes file;
  std::shared_ptr<const std::vector<std::string>> ids;
};

// The text of a state, written as session_file_text writes the object it stands for, in
// pieces handed to `emit`.
void write_session_state(const SessionState& state,
                         const std::function<void(std::string_view)>& emit);

// Rewrites the session file at `path` atomically with `state`; a failure is logged as
// "Failed to save .velda_session" and goes no further. Safe on any thread.
void write_session_file(const std::string& path, const SessionState& state);

// A UTC time in ISO 8601 with "+00:00"; the fraction is left out when it is zero.
std::string saved_at_text(base::Clock::time_point t);

}  // namespace sessions
