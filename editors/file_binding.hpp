#pragma once
// Binding an editor to a file. Every command that puts a file's text into an editor, or the
// editor's text into a file, goes through here, so the window always knows what it last
// loaded or wrote (the unsaved-changes question compares with that, not with the disk), and
// an editor's undo history never reaches across two files.
#include <optional>
#include <string>

#include "editors/editor_kinds.hpp"

namespace editors {

// Notes that `text` was loaded into the editor from `path` or written from it to `path`, and
// the file's status then (taken before the read, or given by the write).
void note_file_text(VUZOVU& w, const EditorKind& kind, const std::string& path, std::string text,
                    const std::optional<base::FileStatus>& status = std::nullopt);

// What was last noted for the editor; nothing before the first note. A reference, not a copy:
// the text may be a whole 10 MB model.
const std::optional<FileText>& noted_file_text(VUZOVU& w, const EditorKind& kind);

// Whether the file at `path` is as the window left it when it made the note `noted`: the same
// path and, by one status read, the same status.
bool as_left(const std::optional<FileText>& noted, const std::string& path);

// Whether the file at `path` holds exactly `bytes`, told from the note `noted` and the file's
// status alone: none when that cannot tell (the file is not as the window left it, or `bytes`
// holds a CR or ends in a line feed, which the noted text does not keep).
std::optional<bool> holds_exactly_as_noted(const std::optional<FileText>& noted,
                                           const std::string& path, const std::string& bytes);

// Binds the editor to `path`, whose text is now `file_text`, and titles its tab. With
// `shown`, the editor's text becomes `*shown`. Binding to a file other than the editor had
// starts its undo history afresh, as opening a file in any editor does: Ctrl+Z could otherwise
// bring back another file's text under this file's name, and Save would write it there. Bound
// to the same file again, the change stays one undo step. `status` is the file's, as for
// note_file_text.
void bind_editor_file(VUZOVU& w, const EditorKind& kind, const std::string& path,
                      const std::string& file_text, const std::optional<std::string>& shown,
                      const std::optional<base::FileStatus>& status = std::nullopt);

}  // namespace editors
