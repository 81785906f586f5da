#pragma once
// The editors' part of the main window: the model and data editors in their notebook, the
// files they hold, opening, saving, undo and redo.
#include <optional>
#include <string>
#include <utility>

#include "base/paths.hpp"
#include "tk/widget.hpp"
#include "velda/window_core.hpp"

class VUZOVU;

namespace editors {
// The text the window last loaded into an editor from a file or wrote from it into one (line
// feeds at the end removed), with that file and its status then: while the file's status is
// the same, the file is as the window left it, which a status read tells without reading it.
struct FileText {
  std::string path;
  std::string text;
  std::optional<base::FileStatus> status;  // none when not known (the file written elsewhere)
};
}  // namespace editors

class EditorsPart : public virtual WindowCore {
 public:
  EditorsPart();
  EditorsPart(const EditorsPart&) = delete;
  EditorsPart& operator=(const EditorsPart&) = delete;

  // The whole window this part belongs to, for what the other areas hold.
  VUZOVU& window();
  const VUZOVU& window() const;
  // --- Editors: shared state created by the constructor ---
  std::optional<std::string> model_file;
  std::optional<std::string> data_file;
  // What each editor was last loaded from or saved to: the unsaved-changes question compares
  // with this, not with the file as it is now.
  std::optional<editors::FileText> model_file_text;
  std::optional<editors::FileText> data_file_text;

  // --- Editors ---
  tk::Widget editor_frame;
  tk::Widget editor_notebook;
  tk::Widget model_frame;
  tk::Widget data_frame;
  tk::Widget model_text;
  tk::Widget data_text;
  void _setup_editors(const tk::Widget& parent);
  void on_tab_changed();
  tk::Widget _get_active_editor();
  tk::Widget _get_active_text_widget();
  std::string _undo();
  std::string _redo();
  void new_model();
  void open_model();
  void open_data();
  void save_model();
  void save_model_as();
  void save_data();
  void save_data_as();
  std::string save_current_buffer();
  void save_current_buffer_as();
  // Writes both editors to their files (or the given targets, or the working files) for a
  // request; `command` names it in the question asked before writing over another program's
  // change. Nones after an error box, or when that question was cancelled.
  std::pair<std::optional<std::string>, std::optional<std::string>> _ensure_model_data_saved(
      const std::optional<std::string>& model_target = std::nullopt,
      const std::optional<std::string>& data_target = std::nullopt,
      const std::string& command = "");
  std::string _select_all_model();
  std::string _select_all_data();
  // Makes both editors read-only while an operation runs, and editable again after.
  void _set_editors_locked(bool locked);

 protected:
  ~EditorsPart() = default;
};
