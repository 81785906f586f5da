#pragma once
// What tells the model editor and the data editor apart in the file commands.
#include <optional>
#include <string>

#include "editors/file_dialogs.hpp"
#include "velda/velda_ide_bootstrap.hpp"

namespace editors {

struct EditorKind {
  tk::Widget VUZOVU::*editor;
  std::optional<std::string> VUZOVU::*bound_file;
  std::optional<FileText> VUZOVU::*noted_text;
  tk::Widget VUZOVU::*page;
  const char* tab_name;    // "Model" or "Data"
  const char* open_label;  // the open command's name for the lock and its error box
  const char* file_types;  // first row of the dialogs' file types
  const char* pattern;     // its pattern
  const char* extension;   // default extension of the save dialog
  bool is_data;

  tk::Widget& widget(VUZOVU& w) const { return w.*editor; }
  std::optional<std::string>& file(VUZOVU& w) const { return w.*bound_file; }
  std::optional<FileText>& noted(VUZOVU& w) const { return w.*noted_text; }
  FileTypes dialog_types() const { return {{file_types, pattern}, {"All files", "*.*"}}; }
};

inline const EditorKind MODEL_EDITOR{&VUZOVU::model_text,
                                     &VUZOVU::model_file,
                                     &VUZOVU::model_file_text,
                                     &VUZOVU::model_frame,
                                     "Model",
                                     "Open Model",
                                     "Model files",
                                     "*.mod",
                                     ".mod",
                                     false};
inline const EditorKind DATA_EDITOR{&VUZOVU::data_text,
                                    &VUZOVU::data_file,
                                    &VUZOVU::data_file_text,
                                    &VUZOVU::data_frame,
                                    "Data",
                                    "Open Data",
                                    "Data files",
                                    "*.dat",
                                    ".dat",
                                    true};

// The editor of the selected tab: tab 0 the model editor, any other the data editor. A failure
// of the notebook query passes to the caller.
const EditorKind& selected_kind(VUZOVU& w);

// Save, or Save As when `save_as`, of one editor: a missing path asks the save dialog. A write
// into the editor's own file that another program changed since asks first, unless the caller
// has already asked about that change (`outside_change_asked`). True when the text was
// written; false when a dialog or that question was cancelled or the write failed (its error
// box shown).
bool save_editor(VUZOVU& w, const EditorKind& kind, bool save_as,
                 bool outside_change_asked = false);

// Titles the editor's tab by its binding: "Model" unbound, "Model: " and the base name bound.
void title_tab(VUZOVU& w, const EditorKind& kind);

}  // namespace editors
