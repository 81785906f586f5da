#pragma once
// The open Find and Replace dialog: its window, entries and check boxes, and the operations
// its buttons and keys run. It lives exactly as long as its window; nothing of it is kept on
// the main window, so every opening starts empty. The current hit is the editor's
// "find_match" range, which outlives the dialog.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "find/text_mirror.hpp"
#include "find/text_pattern.hpp"
#include "find/text_search.hpp"
#include "velda/velda_ide_bootstrap.hpp"

namespace find {

// Background of the current hit; it does not follow the theme.
inline constexpr const char* FIND_MATCH_BACKGROUND = "#ffe58f";

// The "Regex error" box's text for a valid pattern whose search was stopped by its budget.
inline constexpr const char* SEARCH_BUDGET_MESSAGE =
    "The pattern needs too much work on this text; the search was stopped and nothing was "
    "changed.";

struct FindReplaceDialog {
  explicit FindReplaceDialog(VUZOVU& window) : win(window) {}

  VUZOVU& win;
  tk::Widget dialog;
  tk::Widget find_entry;
  tk::Widget replace_entry;
  tk::StringVar fg_var;
  tk::StringVar rp_var;
  tk::BooleanVar regex_var;
  tk::BooleanVar case_var;
  std::vector<std::string> commands;  // released with the window
  NextSearch next_search;             // where the scan of the last Next stands

  std::string _find_next();
  std::string _find_prev();
  void _replace_one();
  void _replace_all();
  void _highlight_match(const std::string& start_idx, const std::string& end_idx);
  std::string _dlg_undo();
  std::string _dlg_redo();

  // The two check boxes as a search mode.
  SearchMode mode() const;
  // The text of an entry in UTF-16, as typed.
  Text entry_text(const tk::Widget& entry) const;
  // The "Regex error" box: "Invalid regular expression", or the budget's own text.
  void show_pattern_error(const PatternError& error) const;
};

// The first range of an editor's tag as (start, end) indices; none when it has no range.
std::optional<std::pair<std::string, std::string>> first_range(const tk::Widget& editor,
                                                               const char* tag);

// The editor's text kept current for searching: the window's copy when the editor has one,
// else `spare` filled from the widget.
TextMirror& current_mirror(VUZOVU& win, const tk::Widget& editor, TextMirror& spare);

// Lets the window's copies of the model and data texts read large edits at idle, while the
// new text is still plain (see TextMirror::follow).
void follow_editor_texts(VUZOVU& win);

}  // namespace find
