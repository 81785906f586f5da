#pragma once
// Binding an editor to a file. Every command that puts a file's text into an editor, or the
// editor's text into a file, goes through here, so the window always knows what it last
// loaded or wrote (the unsaved-changes question compares with that, not with the disk), and
// an editor's undo history never reaches across two files.
#include <optional>
#include <string>

#include "editors/editor_kinds.hpp"

namespace editors {

// Notes that `text` was loaded into the editor from `path` or written from it to `path`.
void note_file_text(VUZOVU& w, const EditorKind& kind, const std::string& path,
                    const std::string& text);

// What was last noted for the editor; nothing before the first note.
std::optional<FileText> noted_file_text(VUZOVU& w, const EditorKind& kind);

// Binds the editor to `path`, whose text is now `file_text`, and titles its tab. With
// `shown`, the editor's text becomes `*shown`. Binding to a file other than the editor had
// starts its undo history afresh, as opening a file in any editor does: Ctrl+Z could otherwise
// bring back another file's text under this file's name, and Save would write it there. Bound
// to the same file again, the change stays one undo step.
void bind_editor_file(VUZOVU& w, const EditorKind& kind, const std::string& path,
                      const std::string& file_text, const std::optional<std::string>& shown);

}  // namespace editors
