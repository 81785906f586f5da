#pragma once
// The question that keeps typed work from being lost: before the window closes, New Model
// empties both editors, Open Model / Open Data replaces one, or a Generate or an Apply puts
// new files into them, each editor holding text the user typed is offered for saving. The
// editor is compared with the text the window last loaded into it or wrote from it, never
// with the file as it is now: a file only another program changed is not the user's work.
#include <optional>
#include <string>
#include <vector>

#include "editors/editor_kinds.hpp"

namespace editors {

// The file's text with line feeds at the end removed; nothing when it cannot be read.
std::optional<std::string> file_text_now(const std::string& path);

// Whether the editor holds text that would be lost: bound, its text differs from what the
// window last loaded from that file or wrote to it (line feeds at the end aside, since Save
// As and the request files drop them; the file itself where the window never noted either);
// unbound, it holds any text.
bool has_unsaved_text(VUZOVU& w, const EditorKind& kind);

// Whether the editor's file no longer holds what the window last loaded from it or wrote to
// it (changed, removed or unreadable): another program changed it since.
bool changed_by_another_program(VUZOVU& w, const EditorKind& kind);

// Asks "Save changes to <name>?" (Yes = Save, No = Don't Save, Cancel) for each of `kinds`,
// in order, that has unsaved text; where the file also changed on disk since, the detail says
// that Save writes over that change and Cancel is the default. Save is the normal Save of that
// editor, Save As when it is unbound. True: go on. False: the user cancelled, or a save did
// not write (its dialog cancelled, its error shown); the caller then changes nothing.
bool settle_unsaved_changes(VUZOVU& w, const std::vector<const EditorKind*>& kinds);

}  // namespace editors
