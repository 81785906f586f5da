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
#include "sessions/stored_table.hpp"
#include "shell/shell_part.hpp"
#include "tk/vars.hpp"
#include "tk/widget.hpp"
#include "velda/window_core.hpp"
#include "velda/window_records.hpp"

// ---- Module constants ----

inline constexpr const char* APP_NAME = "corvane";
inline constexpr const char* CONFIG_FILENAME = "settings.json";

// Marks an argument of _record_output_session_artifacts that was not given: the stored field
// is left unchanged. Equal to nothing but itself.
struct SessionArtifactUnset {
  bool operator==(const SessionArtifactUnset&) const = default;
};
inline constexpr SessionArtifactUnset SESSION_ARTIFACT_UNSET{};
using ArtifactArg = std::variant<SessionArtifactUnset, std::string>;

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
// velda/window_records.hpp; PromptInput is in genai/genai_part.hpp.

namespace genai {
struct RequestCall;  // what a GenAI request's worker is given (genai/request_plumbing.hpp)
struct Failure;      // a request's failure as it is shown
}  // namespace genai
namespace sessions {
class SessionWriter;  // rewrites the session file off the window's thread (sessions/)
struct SessionState;  // what one rewrite writes (sessions/)
}  // namespace sessions

// ---- The main window ----

// The window assembled from its areas' parts; the areas not yet in a part of their own
// (sessions) are declared here.
class VUZOVU : public virtual WindowCore,
               public ShellPart,
               public EditorsPart,
               public GenaiPart,
               public LookPart,
               public HighlightPart,
               public FindPart,
               public RunsPart {
 public:
  explicit VUZOVU(bool debug = false);
  ~VUZOVU();
  VUZOVU(const VUZOVU&) = delete;
  VUZOVU& operator=(const VUZOVU&) = delete;
  // --- Sessions: shared state created by the constructor ---
  sessions::StoredTable _output_sessions;           // id -> output text
  std::vector<std::string> _output_session_ids;     // newest first
  Json _output_session_display = Json::object();    // id -> history row text
  Json _output_session_label = Json::object();      // id -> label
  Json _output_session_timestamp = Json::object();  // id -> display time
  sessions::StoredTable _output_session_artifacts;  // id -> {"model_text", "data_text"}
  std::optional<std::string> _current_output_session_id;
  std::optional<std::string> _viewing_output_session_id;

  // --- Sessions: output panel, history, snapshots, session file ---
  tk::Widget output_frame;
  tk::Widget output_text;
  tk::Widget genai_sessions_panel;
  tk::Widget request_listbox;
  void _setup_output(const tk::Widget& parent);
  void _setup_sessions_panel(const tk::Widget& parent);
  std::string _clear_output(const std::string& header = "");
  void _append_output(const std::string& text,
                      const std::optional<std::string>& session_id = std::nullopt);
  std::string _format_prompt_for_output(const std::string& label,
                                        const std::optional<PromptInput>& prompt_input);
  void _record_output_session_artifacts(const std::optional<std::string>& session_id,
                                        const ArtifactArg& model_text = SESSION_ARTIFACT_UNSET,
                                        const ArtifactArg& data_text = SESSION_ARTIFACT_UNSET);
  void _save_session();
  void _load_session();
  void new_session();
  tk::Widget sessions_surface;
  tk::Widget request_context_menu;
  // Row of the last right click on the history list; none before the first one.
  std::optional<int> _last_request_popup_index;
  // Pending coalesced rewrite of the session file (a Tk timer id).
  std::optional<std::string> _session_save_after_id;
  // Performs the coalesced rewrites off the window's thread; made at the first one.
  std::shared_ptr<sessions::SessionWriter> _session_writer;
  std::string _begin_new_output_session(const std::string& header = "");
  // A fresh session id from a clock reading; a taken one is moved on by a microsecond.
  base::Clock::time_point _unique_output_session_time(base::Clock::time_point t) const;
  void _show_output_session(const std::string& session_id);
  // An unmapped peer of output_text in state "normal": writes go through it, so the panel
  // itself never leaves "disabled". Scrolling to the end is done once per event-loop turn.
  tk::Widget output_writer;
  std::optional<std::string> _output_scroll_after_id;
  void _write_output_panel(const std::string& text, bool replace);
  std::string _label_for_output_session(const std::string& header) const;
  std::string _make_output_session_display(
      const std::string& timestamp, const std::string& label,
      const std::optional<std::string>& exclude_session_id = std::nullopt) const;
  void _on_request_select();
  std::optional<std::string> _get_selected_request_session_id();
  // History context menu on a right click (y in the list, pointer position on the screen).
  void _on_request_right_click(int y, int x_root, int y_root);
  void _snapshot_output_session_artifacts(const std::optional<std::string>& session_id);
  Json _get_output_session_artifacts(const std::optional<std::string>& session_id) const;
  std::string _session_file_path() const;
  // The session file's object as the window holds it now, "saved_at" included.
  Json _session_state() const;
  // The same for the writer: the large tables given apart, sharing their kept bytes.
  sessions::SessionState _session_snapshot() const;
  // Asks for one rewrite of the session file shortly; many requests in a turn cost one write.
  void _schedule_session_save();
  // Writes a pending rewrite now (before the file is read or removed).
  void _flush_session_save();
  // The session file failed to load: it is moved aside, never overwritten.
  bool _session_file_unreadable = false;
  // Moves the session file aside, telling where, when it could not be read; true when nothing
  // unreadable is left to overwrite.
  bool _move_damaged_session_file();
  // history actions
  struct RequestMenuCommands {
    std::string preview, diff, restore, relabel, remove;
  };
  RequestMenuCommands _request_menu_commands;  // Tcl command names of the menu entries
  void _populate_request_context_menu(const std::optional<std::string>& session_id);
  void _delete_selected_request();
  std::optional<std::string> _ask_short_text(const std::string& title, const std::string& prompt,
                                             const std::string& initial_text = "");
  void _rename_selected_request();
  void _restore_session_model();
  tk::Widget _create_diff_preview_text(const tk::Widget& parent);
  void _configure_diff_preview_tags(const tk::Widget& text_widget);
  void _populate_diff_preview_text(const tk::Widget& text_widget, const std::string& original,
                                   const std::string& revised);
  void _show_session_model_preview();
  void _show_session_model_diff();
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
