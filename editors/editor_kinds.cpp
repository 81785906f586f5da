/*
 * Picks the selected tab's editor kind and titles a kind's tab from its bound file.
 */
#include "editors/editor_kinds.hpp"

#include "base/text.hpp"

namespace editors {

const EditorKind& selected_kind(VUZOVU& w) {
  const tk::Widget& notebook = w.editor_notebook;
  return notebook.call({"index", notebook.call({"select"})}) == "0" ? MODEL_EDITOR : DATA_EDITOR;
}

void title_tab(VUZOVU& w, const EditorKind& kind) {
  const std::optional<std::string>& path = kind.file(w);
  std::string title = kind.tab_name;
  // An unset or empty path keeps the bare name; a path gives, say, "Data: x.dat".
  if (path && !path->empty()) title += ": " + base::basename(*path);
  w.editor_notebook.call({"tab", (w.*kind.page).path(), "-text", title});
}

}  // namespace editors
