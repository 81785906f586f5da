#pragma once
// The question that keeps typed work from being lost: before the window closes, New Model
// empties both editors, or Open Model / Open Data replaces one, each editor whose text is not
// on disk is offered for saving. Nothing is kept to tell: the text is compared with its file
// at the moment of asking.
#include <initializer_list>

#include "editors/editor_kinds.hpp"

namespace editors {

// Whether the editor holds text that would be lost: bound, its text differs from the file
// (line feeds at the end aside, since Save As and the request files drop them) or the file
// cannot be read while the editor holds text; unbound, it holds any text.
bool has_unsaved_text(VUZOVU& w, const EditorKind& kind);

// Asks "Save changes to <name>?" (Yes = Save, No = Don't Save, Cancel) for each of `kinds`,
// in order, that has unsaved text. Save is the normal Save of that editor, Save As when it is
// unbound. True: go on. False: the user cancelled, or a save did not write (its dialog
// cancelled, its error shown); the caller then changes nothing.
bool settle_unsaved_changes(VUZOVU& w, std::initializer_list<const EditorKind*> kinds);

}  // namespace editors
