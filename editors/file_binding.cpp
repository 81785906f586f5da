#include "editors/file_binding.hpp"

#include "base/text.hpp"
#include "editors/file_text.hpp"

namespace editors {

namespace {

// The noted file and text live in the window's own interpreter, in an array keyed by the
// editor's path name: they belong to that window and go with it.
constexpr const char* kNotedArray = "::corvane_noted_file_text";

std::string slot(const EditorKind& kind, VUZOVU& w, const char* field) {
  return std::string(kNotedArray) + "(" + kind.widget(w).path() + "," + field + ")";
}

}  // namespace

void note_file_text(VUZOVU& w, const EditorKind& kind, const std::string& path,
                    const std::string& text) {
  tk::Interp& ip = w.interp();
  ip.call({"set", slot(kind, w, "path"), path});
  ip.call({"set", slot(kind, w, "text"), base::rstrip_newlines(text)});
}

std::optional<FileText> noted_file_text(VUZOVU& w, const EditorKind& kind) {
  tk::Interp& ip = w.interp();
  const std::string path_slot = slot(kind, w, "path");
  if (ip.call({"info", "exists", path_slot}) != "1") return std::nullopt;
  return FileText{ip.call({"set", path_slot}), ip.call({"set", slot(kind, w, "text")})};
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
