#pragma once
// The program entry, the main window class VUZOVU assembled from its areas' parts, and the
// module constants.
#include <array>
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "base/text.hpp"
#include "base/time.hpp"
#include "editors/editors_part.hpp"
#include "find/find_part.hpp"
#include "genai/genai_part.hpp"
#include "highlight/highlight_part.hpp"
#include "look/look_part.hpp"
#include "runs/runs_part.hpp"
#include "sessions/sessions_part.hpp"
#include "shell/shell_part.hpp"
#include "tk/vars.hpp"
#include "tk/widget.hpp"
#include "velda/window_core.hpp"
#include "velda/window_records.hpp"

// ---- Module constants ----

inline constexpr const char* APP_NAME = "corvane";
inline constexpr const char* CONFIG_FILENAME = "settings.json";

// Foreground colour of each token kind of the RIR lexers; each kind is also an editor tag.
// The order matters: a tag created later wins where ranges overlap.
inline constexpr std::array<std::pair<const char*, const char*>, 30> TOKEN_COLORS = {{
    {"DVAR", "#56b6c2"},
    {"INT", "#61afef"},
    {"FLOAT", "#61afef"},
    {"INT_POS", "#61afef"},
    {"FLOAT_POS", "#61afef"},
    {"BOOLEAN", "#e5c07b"},
    {"BOOLEAN_LITERAL", "#e5c07b"},
    {"RANGE", "#c678dd"},
    {"PARAM", "#e5c07b"},
    {"SET", "#e5c07b"},
    {"SUBJECT_TO", "#a1c181"},
    {"MINIMIZE", "#a1c181"},
    {"MAXIMIZE", "#a1c181"},
    {"SUM", "#a1c181"},
    {"FORALL", "#c678dd"},
    {"IN", "#c678dd"},
    {"LE", "#e06c75"},
    {"GE", "#e06c75"},
    {"EQ", "#e06c75"},
    {"NEQ", "#e06c75"},
    {"NUMBER", "#d19a66"},
    {"NAME", "#abb2bf"},
    {"ELLIPSIS", "#5c6370"},
    {"DOTDOT", "#5c6370"},
    {"DOT", "#5c6370"},
    {"STRING_LITERAL", "#98c379"},
    {"STRING", "#98c379"},
    {"UMINUS", "#e06c75"},
    {"TUPLE", "#c678dd"},
    {"COMMENT", "#5c6370"},
}};

// The image facility that loads the PNG window icon. Tk 8.6 reads PNG itself, so both are
// present in this build; bind_image_facility keeps the branch for a missing one.
struct ImageFacility {
  bool image = true;     // loading an image file
  bool image_tk = true;  // turning it into a Tk photo image
};
extern ImageFacility PILImage;
// Binds the facility; when either part is missing, both are off and a hint is printed.
void bind_image_facility(bool image_present, bool image_tk_present);

// ---- Records ----
// The records several parts hold (ForegroundOperation, OperationStart, StatusVarProxy) are in
// velda/window_records.hpp, with SessionArtifactUnset; PromptInput is in genai/genai_part.hpp.

namespace genai_area {
struct RequestCall;  // what a GenAI request's worker is given (genai/request_plumbing.hpp)
struct Failure;      // a request's failure as it is shown
}  // namespace genai_area

// ---- The main window ----

// The window assembled from its areas' parts.
class VUZOVU : public virtual WindowCore,
               public ShellPart,
               public EditorsPart,
               public GenaiPart,
               public LookPart,
               public HighlightPart,
               public FindPart,
               public RunsPart,
               public SessionsPart {
 public:
  explicit VUZOVU(bool debug = false);
  ~VUZOVU();
  VUZOVU(const VUZOVU&) = delete;
  VUZOVU& operator=(const VUZOVU&) = delete;
};

// Each part's way to the whole window it belongs to.
inline VUZOVU& ShellPart::window() {
  return static_cast<VUZOVU&>(*this);
}
inline const VUZOVU& ShellPart::window() const {
  return static_cast<const VUZOVU&>(*this);
}
inline VUZOVU& EditorsPart::window() {
  return static_cast<VUZOVU&>(*this);
}
inline const VUZOVU& EditorsPart::window() const {
  return static_cast<const VUZOVU&>(*this);
}
inline VUZOVU& GenaiPart::window() {
  return static_cast<VUZOVU&>(*this);
}
inline const VUZOVU& GenaiPart::window() const {
  return static_cast<const VUZOVU&>(*this);
}
inline VUZOVU& LookPart::window() {
  return static_cast<VUZOVU&>(*this);
}
inline const VUZOVU& LookPart::window() const {
  return static_cast<const VUZOVU&>(*this);
}
inline VUZOVU& FindPart::window() {
  return static_cast<VUZOVU&>(*this);
}
inline const VUZOVU& FindPart::window() const {
  return static_cast<const VUZOVU&>(*this);
}
inline VUZOVU& RunsPart::window() {
  return static_cast<VUZOVU&>(*this);
}
inline const VUZOVU& RunsPart::window() const {
  return static_cast<const VUZOVU&>(*this);
}
inline VUZOVU& SessionsPart::window() {
  return static_cast<VUZOVU&>(*this);
}
inline const VUZOVU& SessionsPart::window() const {
  return static_cast<const VUZOVU&>(*this);
}
inline VUZOVU& HighlightPart::window() {
  return static_cast<VUZOVU&>(*this);
}
inline const VUZOVU& HighlightPart::window() const {
  return static_cast<const VUZOVU&>(*this);
}

// Program entry: creates the one main window and runs its event loop until it closes.
int corvane_main();
// What follows the window's end in a process: jobs that outlived the window's bounded close
// get a short last wait; when one still runs, the process ends here with _exit (streams
// flushed, no exit handlers, so none of them meets a thread of ours), else it gives 0.
int corvane_after_window();
