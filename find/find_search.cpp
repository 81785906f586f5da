// Next and Prev of the Find and Replace dialog, and the marking of a hit in the editor.
#include "base/log.hpp"
#include "find/find_replace_dialog.hpp"
#include "find/text_positions.hpp"
#include "find/text_search.hpp"
#include "shell/tk_dialogs.hpp"

namespace find {

namespace {

// True only when the editor is its display's focus widget; a Tcl error counts as no focus.
bool has_focus(const tk::Widget& editor) {
  try {
    return editor.interp().call({"focus", "-displayof", editor.path()}) == editor.path();
  } catch (const tk::TclError&) {
    return false;
  }
}

}  // namespace

std::optional<std::pair<std::string, std::string>> first_range(const tk::Widget& editor,
                                                               const char* tag) {
  // tag ranges gives a flat list of start and end pairs. A value that is not a list, or one with
  // fewer than two elements, means no range.
  auto ranges = tk::list_elements(editor.call_obj({"tag", "ranges", tag}));
  if (!ranges || ranges->size() < 2) return std::nullopt;
  return std::make_pair((*ranges)[0].str(), (*ranges)[1].str());
}

TextMirror& current_mirror(VUZOVU& win, const tk::Widget& editor, TextMirror& spare) {
  auto it = win._text_mirrors.find(editor.path());
  // A missing entry or a null pointer falls back to spare. refresh runs on whichever mirror is
  // chosen before its text is read.
  TextMirror& mirror = it != win._text_mirrors.end() && it->second ? *it->second : spare;
  mirror.refresh(editor);
  return mirror;
}

void follow_editor_texts(VUZOVU& win) {
  // Only the model and data editors are followed; any other editor has no window copy here.
  for (const tk::Widget* editor : {&win.model_text, &win.data_text}) {
    auto it = win._text_mirrors.find(editor->path());
    if (it != win._text_mirrors.end() && it->second) it->second->follow(*editor);
  }
}

SearchMode FindReplaceDialog::mode() const {
  return SearchMode{regex_var.get(), case_var.get()};
}

Text FindReplaceDialog::entry_text(const tk::Widget& entry) const {
  return tk::to_utf16(entry.call_obj({"get"}));
}

void FindReplaceDialog::show_pattern_error(const PatternError& error) const {
  base::log::get("velda.velda_ide_bootstrap").debug("find: " + base::describe(error));
  // The budget error is told apart by its dynamic type. Both kinds of error are logged before the
  // box is shown.
  const bool over_budget = dynamic_cast<const SearchBudgetError*>(&error) != nullptr;
  shell::tk_dialog(win.interp(),
                   {"tk_messageBox", "-title", "Regex error", "-message",
                    over_budget ? SEARCH_BUDGET_MESSAGE : "Invalid regular expression", "-icon",
                    "error", "-type", "ok"});
}

std::string FindReplaceDialog::_find_next() {
  Text pattern = entry_text(find_entry);
  // An empty pattern searches nothing, but it still returns "break" so the key stops here.
  if (pattern.empty()) return "break";
  tk::Widget editor = win._get_active_editor();
  TextMirror spare;
  const TextMirror& mirror = current_mirror(win, editor, spare);
  TextView text = mirror.text();
  const LineStarts& lines = mirror.lines();
  // The scan starts at the end of the current hit, so repeated Next moves on: a hit at 3.4 to 3.7
  // makes the next scan start at 3.7. Without a hit it starts at the caret when the editor has
  // focus, else at 1.0.
  std::string start = "1.0";
  if (auto hit = first_range(editor, "find_match"))
    start = hit->second;
  else if (has_focus(editor))
    start = editor.call({"index", "insert"});
  try {
    // Indices become offsets through the mirror's line starts and back again for the hit.
    // next_search also gets the mirror's version, tying its kept scan position to that text.
    if (auto hit =
            next_search.next(text, mirror.version(), lines.offset_of(start), pattern, mode()))
      _highlight_match(lines.index_of(hit->start), lines.index_of(hit->end));
  } catch (const PatternError& e) {
    show_pattern_error(e);
  }
  return "break";
}

std::string FindReplaceDialog::_find_prev() {
  Text pattern = entry_text(find_entry);
  if (pattern.empty()) return "break";
  tk::Widget editor = win._get_active_editor();
  TextMirror spare;
  const TextMirror& mirror = current_mirror(win, editor, spare);
  TextView text = mirror.text();
  const LineStarts& lines = mirror.lines();
  // Prev looks back from the start of the current hit, else the start of the selection, else the
  // focused caret, else 1.0.
  std::string reference = "1.0";
  if (auto hit = first_range(editor, "find_match"))
    reference = hit->first;
  else if (auto selection = first_range(editor, "sel"))
    reference = selection->first;
  else if (has_focus(editor))
    reference = editor.call({"index", "insert"});
  try {
    // Unlike Next, Prev keeps no scan state; find_prev is called afresh each time.
    if (auto hit = find_prev(text, lines.offset_of(reference), pattern, mode()))
      _highlight_match(lines.index_of(hit->start), lines.index_of(hit->end));
  } catch (const PatternError& e) {
    show_pattern_error(e);
  }
  return "break";
}

void FindReplaceDialog::_highlight_match(const std::string& start_idx, const std::string& end_idx) {
  tk::Widget editor = win._get_active_editor();
  // The old hit and selection are cleared first, so only one hit is ever marked. The new hit gets
  // both tags on the same range.
  editor.call({"tag", "remove", "find_match", "1.0", "end"});
  editor.call({"tag", "remove", "sel", "1.0", "end"});
  editor.call({"tag", "add", "find_match", start_idx, end_idx});
  editor.call({"tag", "add", "sel", start_idx, end_idx});
  editor.call({"tag", "configure", "find_match", "-background", FIND_MATCH_BACKGROUND});
  // The caret moves to the hit's end and the view scrolls to its start.
  editor.call({"mark", "set", "insert", end_idx});
  editor.call({"see", start_idx});
}

// Undo and redo act on the window's editors; "break" keeps the key from going further.
std::string FindReplaceDialog::_dlg_undo() {
  win._undo();
  return "break";
}

std::string FindReplaceDialog::_dlg_redo() {
  win._redo();
  return "break";
}

}  // namespace find
