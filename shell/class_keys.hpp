#pragma once
// Class bindings of text widgets that the window's keys replace.
//
// The window's shortcuts are bound on Tk's `all` tag, which runs after the widget's class.
// Tk's Text class gives several of those keys an editing meaning of its own (Control-i
// inserts a tab, Control-n, -e and -f move the caret), which would run first and change the
// text or the caret as well. Keys that are no shortcut of the window keep Tk's own meaning.
#include <string>
#include <vector>

#include "tk/interp.hpp"

namespace shell {

// For each modifier (e.g. "Control") and key letter, makes the Text class ignore the key, so
// only the window's shortcut acts on it.
void quiet_text_class_shortcut_keys(tk::Interp& ip, const std::vector<std::string>& modifiers,
                                    const std::vector<std::string>& letters);

}  // namespace shell
