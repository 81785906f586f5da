#pragma once
// Tk's own dialogs as the window uses them: the one call of them (tk/dialogs) under its
// window-side names, and the guard that keeps the window-wide shortcuts, bound on Tk's `all`
// tag, from firing inside those dialogs.
#include <string>

#include "tk/dialogs.hpp"
#include "tk/interp.hpp"

namespace shell {

using tk::tk_dialog;
using tk::tk_dialog_open;

// Whether a key event in `widget` must leave the window-wide shortcuts alone: a Tk dialog is
// open, or the widget lies in one of Tk's own dialog windows (their paths are Tk's "__tk"
// names). Corvane's own dialogs, such as Find and Replace, keep the shortcuts.
bool shortcuts_suspended(tk::Interp& ip, const std::string& widget);

}  // namespace shell
