#include "editors/file_binding.hpp"

#include "base/text.hpp"
#include "editors/file_text.hpp"

namespace editors {

void note_file_text(VUZOVU& w, const EditorKind& kind, const std::string& path, std::string text,
                    const std::optional<base::FileStatus>& status) {
  // The line feeds at the end are cut off in place (as base::rstrip_newlines does), so no
  // second copy of a long text is made.
  while (!text.empty() && text.back() == '\n') text.pop_back();
  kind.noted(w) = FileText{path, std::move(text), status};
}

const std::optional<FileText>& noted_file_text(VUZOVU& w, const EditorKind& kind) {
  return kind.noted(w);
}

bool as_left(const std::optional<FileText>& noted, const std::string& path) {
  return noted && noted->status && noted->path == path && base::file_status(path) == noted->status;
}

std::optional<bool> holds_exactly_as_noted(const std::optional<FileText>& noted,
                                           const std::string& path, const std::string& bytes) {
  if (bytes.find('\r') != std::string::npos || (!bytes.empty() && bytes.back() == '\n'))
    return std::nullopt;
  if (!as_left(noted, path)) return std::nullopt;
  // The file's text, its line ends made LF and its line feeds at the end removed, is the noted
  // text; neither step lengthens it. So a file as long as that text, and as `bytes`, is that
  // text, byte for byte.
  return noted->text == bytes && noted->status->size == bytes.size();
}

void bind_editor_file(VUZOVU& w, const EditorKind& kind, const std::string& path,
                      const std::string& file_text, const std::optional<std::string>& shown,
                      const std::optional<base::FileStatus>& status) {
  const tk::Widget& editor = kind.widget(w);
  std::optional<std::string>& bound = kind.file(w);
  const bool same_file = bound && *bound == path;
  if (shown) {
    if (same_file) {
      replace_editor_text(editor, *shown);
    } else {
      editor.call({"delete", "1.0", "end"});
      editor.call({"insert", "end", *shown});
    }
  }
  if (!same_file) editor.call({"edit", "reset"});
  bound = path;
  note_file_text(w, kind, path, file_text, status);
  title_tab(w, kind);
}

}  // namespace editors
