#pragma once
// What one solve in corvane-solver came to, decoded in one place from the child's framed
// message (or its absence) and its wait status: the window's poll and the GenAI package's
// solves both read it here. The wait status is kept and logged on the "corvane.runs.solver"
// channel; the texts shown to the user are chosen by the callers, as before.
#include <optional>
#include <string>
#include <string_view>

#include "base/json.hpp"

namespace runs {

struct SolverOutcome {
  enum class Kind {
    success,  // the payload is the solve result, as the core returned it
    error,    // the child reported a failure (or a message of another kind); see error_text
    died,     // the child ended without a whole message
  };
  Kind kind = Kind::died;
  base::Json payload;      // success: the result
  std::string error_text;  // error: the payload as text
  // The child's wait status as waitpid gave it; nothing while it was not collected.
  std::optional<int> wait_status;

  bool succeeded() const { return kind == Kind::success; }
};

// Parses the body of the child's one message. The child prints it from one value, so no key
// repeats in an object: members are appended as they come, without the look for a repeat
// that a general JSON reader makes (which costs most of its time on a result of 200,000
// variables). Throws nlohmann's parse_error on malformed text or nesting deeper than
// base::kMaxJsonDepth.
base::Json parse_solver_message(std::string_view body);

// How a wait status reads in a log line: "exit 0", "signal 9 (Killed)", "not collected".
std::string describe_wait_status(const std::optional<int>& status);

// Decodes the child's one message, parsed from its body (nothing when none arrived whole),
// together with its wait status, and logs the outcome with the status at DEBUG (a child that
// died without a message at WARNING). A message that is not a mapping with a text "kind" of
// "success" is an error whose text is its payload.
SolverOutcome decode_solver_outcome(std::optional<base::Json> message,
                                    std::optional<int> wait_status, long pid = 0);

}  // namespace runs
