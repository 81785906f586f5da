// Replace and Replace All of the Find and Replace dialog: each writes back in one edit of the
// text widget, clears the hit and the selection, and lets the editor's change hook follow.
#include "editors/file_text.hpp"
#include "find/find_replace_dialog.hpp"
#include "find/text_search.hpp"

namespace find {

namespace {

// After an edit: no hit, no selection, and highlighting and caret status follow the text.
void after_edit(VUZOVU& win, const tk::Widget& editor) {
  editor.call({"tag", "remove", "find_match", "1.0", "end"});
  editor.call({"tag", "remove", "sel", "1.0", "end"});
  try {
    win._on_text_change(editor, editor == win.data_text);
  } catch (const std::exception&) {
    // The edit stands whatever the hook does.
  }
  editor.call({"tag", "remove", "sel", "1.0", "end"});
}

std::optional<std::pair<std::string, std::string>> selection(const tk::Widget& editor) {
  try {
    return std::make_pair(editor.call({"index", "sel.first"}), editor.call({"index", "sel.last"}));
  } catch (const tk::TclError&) {
    return std::nullopt;  // no selection
  }
}

}  // namespace

void FindReplaceDialog::_replace_one() {
  tk::Widget editor = win._get_active_editor();
  auto range = selection(editor);
  if (!range) {
    _find_next();
    range = selection(editor);
    if (!range) range = first_range(editor, "find_match");
    if (!range) return;
  }
  Text replacement = entry_text(replace_entry);
  SearchMode m = mode();
  if (m.regex) {
    Text segment = tk::to_utf16(editor.call_obj({"get", range->first, range->second}));
    try {
      replacement = replace_first(segment, entry_text(find_entry), replacement, m);
    } catch (const PatternError& e) {
      show_pattern_error(e);
      return;
    }
  }
  editors::as_one_undo_step(editor, [&] {
    editor.call({"replace", range->first, range->second, tk::from_utf16(replacement)});
  });
  after_edit(win, editor);
}

void FindReplaceDialog::_replace_all() {
  tk::Widget editor = win._get_active_editor();
  TextMirror spare;
  TextMirror& mirror = current_mirror(win, editor, spare);
  TextView full = mirror.text();
  Text pattern = entry_text(find_entry);
  if (pattern.empty()) return;
  Text updated;
  try {
    updated = replace_all(full, pattern, entry_text(replace_entry), mode());
  } catch (const PatternError& e) {
    show_pattern_error(e);
    return;
  }
  editors::as_one_undo_step(editor, [&] {
    editor.call({"replace", "1.0", "end-1c", tk::from_utf16(updated)});
  });
  mirror.assign(std::move(updated));
  after_edit(win, editor);
}

}  // namespace find
