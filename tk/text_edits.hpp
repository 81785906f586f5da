#pragma once
// Watches the content of one Tk text widget: every change made through the widget's command
// reports the lines it touched, so that a re-colouring can redo those lines only. Insert,
// delete and replace are located; a change that cannot be located (undo, redo, embedded
// images or windows, a peer's edits) reports the whole text.
#include <functional>
#include <string>

#include "tk/interp.hpp"

namespace tk {

// One change, in lines counted from 1 as they were before it: lines first .. first +
// old_lines - 1 were replaced by new_lines lines. With `whole` set, the lines are unknown.
struct TextEdit {
  long first = 1;
  long old_lines = 1;
  long new_lines = 1;
  bool whole = false;
};

using TextEditHandler = std::function<void(const TextEdit&)>;

// Calls `on_edit` after each change to the text widget `path` (on the Tk thread). The watch
// lives as long as the widget's command; the handler must stay valid for that long.
void watch_text_edits(Interp& ip, const std::string& path, TextEditHandler on_edit);

}  // namespace tk
