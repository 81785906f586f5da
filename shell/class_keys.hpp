#pragma once
// Class bindings of text widgets and entries that the window's keys replace.
//
// The window's shortcuts are bound on Tk's `all` tag, which runs after the widget's class.
// Tk's Text class gives several of those keys an editing meaning of its own (Control-i
// inserts a tab, Control-o a line break, Control-n, -e and -f move the caret), which would run
// first and change the text or the caret as well. And Control-a moves to the line start in
// entries and in text widgets other than the editors, where the user expects select all.
#include <string>
#include <vector>

#include "tk/interp.hpp"

namespace shell {

// For each modifier (e.g. "Control") and key letter, makes the Text class ignore the key, so
// only the window's shortcut acts on it. Control-o, which no shortcut takes, is ignored too:
// the line it would open is never what the user meant.
void quiet_text_class_shortcut_keys(tk::Interp& ip, const std::vector<std::string>& modifiers,
                                    const std::vector<std::string>& letters);

// Control-a selects all in every entry (ttk and classic) and every text widget, with the caret
// at the start of a text as in the editors and at the end of an entry.
void bind_select_all_keys(tk::Interp& ip);

}  // namespace shell
