#include "editors/file_binding.hpp"

#include "base/text.hpp"
#include "editors/file_text.hpp"

namespace editors {

void note_file_text(VUZOVU& w, const EditorKind& kind, const std::string& path,
                    const std::string& text) {
  kind.noted(w) = FileText{path, base::rstrip_newlines(text)};
}

std::optional<FileText> noted_file_text(VUZOVU& w, const EditorKind& kind) {
  return kind.noted(w);
}

void bind_editor_file(VUZOVU& w, const EditorKind& kind, const std::string& path,
                      const std::string& file_text, const std::optional<std::string>& shown) {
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
  note_file_text(w, kind, path, file_text);
  title_tab(w, kind);
}

}  // namespace editors
