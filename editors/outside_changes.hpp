#pragma once
// The question that keeps another program's work from being written over: before a command
// writes an editor into the file it is bound to (Save, Solve, Ask, Solve & Explain), a file
// that no longer holds what the window last loaded from it or wrote to it was changed by
// another program since, and the user is asked first. Cancel, the default, stops the command
// before anything is written.
#include <string>
#include <string_view>
#include <vector>

#include "editors/editor_kinds.hpp"

namespace editors {

// One write a command is about to make: the editor's text `text` into `path`. The text is
// the caller's, not a copy: it may be a whole 10 MB model.
struct EditorWrite {
  const EditorKind* kind;
  std::string path;
  std::string_view text;
};

// Whether the write would lose another program's change: `path` is the file the editor is
// bound to, the file is there (a removed file is simply written) and was changed by another
// program by the rule of the unsaved-changes question, and it does not already hold `text`
// (line feeds at the end aside).
bool loses_outside_change(VUZOVU& w, const EditorWrite& write);

// Asks whether to write the editor `kind` into `path` over another program's change to it:
// the file's name, that another program changed it since it was opened, and that `command`
// would write the editor's text over that change, with OK and Cancel, Cancel the default. True
// for OK.
bool ask_to_write_over(VUZOVU& w, const EditorKind& kind, const std::string& path,
                       const std::string& command);

// Asks, for each write in order that would lose another program's change, whether to write
// over it: the file's name, that another program changed it since it was opened, and that
// `command` (a command's name; empty for none) would write the editor's text over that change,
// with OK and Cancel, Cancel the default. True: every write may go ahead (also when nothing
// was asked). False: the user cancelled one; the caller writes nothing and starts nothing.
bool confirm_outside_changes(VUZOVU& w, const std::vector<EditorWrite>& writes,
                             const std::string& command);

}  // namespace editors
