#pragma once
// The sessions part of the main window: the output panel, the history of output sessions
// with their snapshots, labels and context menu, and the session file.
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/text.hpp"
#include "base/time.hpp"
#include "genai/genai_part.hpp"
#include "sessions/history_table_view.hpp"
#include "sessions/output_history.hpp"
#include "sessions/session_ids.hpp"
#include "tk/widget.hpp"
#include "velda/window_core.hpp"
#include "velda/window_records.hpp"

class VUZOVU;
namespace sessions {
class SessionWriter;          // rewrites the session file off the window's thread (sessions/)
class BackgroundSessionLoad;  // reads a long session file off the window's thread (sessions/)
struct LoadedSessionFile;     // a session file read and restored, or why it could not be
struct SessionState;          // what one rewrite writes (sessions/)
}  // namespace sessions

class SessionsPart : public virtual WindowCore {
 public:
  SessionsPart() = default;
  SessionsPart(const SessionsPart&) = delete;
  SessionsPart& operator=(const SessionsPart&) = delete;

  // The whole window this part belongs to, for what the other areas hold.
  VUZOVU& window();
  const VUZOVU& window() const;
  // --- Sessions: shared state created by the constructor ---
  // The history: one record per session, with its entry in each of the session file's tables.
  // Read and changed only through these, which first complete a load of the session file
  // still running off the window's thread: no path sees or writes a partial history.
  sessions::OutputHistory& _output_history();
  const sessions::OutputHistory& _output_history() const;
  sessions::SessionIds& _output_session_ids();  // newest first
  const sessions::SessionIds& _output_session_ids() const;
  // Each table of the history read and changed as the object the session file holds.
  sessions::HistoryTableView _output_sessions{history_view(), sessions::HistoryTable::output};
  // id -> history row text
  sessions::HistoryTableView _output_session_display{history_view(),
                                                     sessions::HistoryTable::display};
  // id -> label
  sessions::HistoryTableView _output_session_label{history_view(), sessions::HistoryTable::label};
  // id -> display time
  sessions::HistoryTableView _output_session_timestamp{history_view(),
                                                       sessions::HistoryTable::timestamp};
  // id -> {"model_text", "data_text"}
  sessions::HistoryTableView _output_session_artifacts{history_view(),
                                                       sessions::HistoryTable::artifacts};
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
  // Restores the window from the session file: at once for a small file; a file of at least
  // _background_session_load_bytes is read and restored off the window's thread, and applied
  // when it arrives (or on the spot, when something needs the history first).
  void _load_session();
  // Session files of this many bytes or more are loaded off the window's thread.
  static constexpr std::size_t kBackgroundSessionLoadBytes = std::size_t{8} << 20;
  // The size from which a session file is loaded off the window's thread (tests lower it).
  static inline std::size_t _background_session_load_bytes = kBackgroundSessionLoadBytes;
  // Whether the loading thread starts only once the window is mapped (none: on a single CPU
  // only, where it would otherwise hold up the first frame). Tests set it.
  static inline std::optional<bool> _background_session_load_after_map;
  // Tests only: the loading thread, once it has read the file, waits until the history is
  // needed (or the window goes), so a test sees the window as it is before the arrival.
  static inline bool _background_session_load_held = false;
  // A load running off the window's thread; none when there is none or once it was applied.
  std::shared_ptr<sessions::BackgroundSessionLoad> _background_session_load;
  // Waits for a load still running and applies it now; nothing when none is running.
  void _complete_session_load();
  void new_session();
  tk::Widget sessions_surface;
  tk::Widget request_context_menu;
  // Row of the last right click on the history list; none before the first one.
  std::optional<int> _last_request_popup_index;
  // Pending coalesced rewrite of the session file (a Tk timer id).
  std::optional<std::string> _session_save_after_id;
  // When a due rewrite began to wait for a running solve to end.
  std::optional<base::Clock::time_point> _session_save_waiting_since;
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
  // Takes back the output session `session_id` that an operation opened and then started
  // nothing in: it leaves the history and its list, and the current and the shown session
  // become `current` and `viewing` again (where they are still listed).
  void _discard_output_session(const std::string& session_id,
                               const std::optional<std::string>& current,
                               const std::optional<std::string>& viewing);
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

 protected:
  ~SessionsPart() = default;

 private:
  // What the accessors above give; nothing else reads them.
  sessions::OutputHistory _output_history_store;
  sessions::SessionIds _output_session_ids_store;
  std::function<sessions::OutputHistory&()> history_view() {
    return [this]() -> sessions::OutputHistory& { return _output_history(); };
  }
  // Applies a loaded (or failed) session file to the window; `deferred` when the window has
  // been shown and used meanwhile.
  void _apply_session_file(sessions::LoadedSessionFile& loaded, bool deferred);
};
