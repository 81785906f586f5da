#pragma once
// Tk's own dialogs (message boxes and the file dialogs), called through one helper so that
// the window knows while one of them is open: the window-wide shortcuts are bound on Tk's
// `all` tag and would otherwise fire inside those dialogs.
#include <string>
#include <vector>

#include "tk/interp.hpp"

namespace shell {

// Calls one of Tk's dialog commands (tk_messageBox, tk_getOpenFile, tk_getSaveFile,
// tk_chooseDirectory) with its words, e.g. {"tk_messageBox", "-title", t, "-message", m},
// and returns its answer. Every caller of these dialogs goes through here.
std::string tk_dialog(tk::Interp& ip, const std::vector<tk::Obj>& words);

// Whether a dialog called through tk_dialog is open in this interpreter.
bool tk_dialog_open(tk::Interp& ip);

// Whether a key event in `widget` must leave the window-wide shortcuts alone: a Tk dialog is
// open, or the widget lies in one of Tk's own dialog windows (their paths are Tk's "__tk"
// names). Corvane's own dialogs, such as Find and Replace, keep the shortcuts.
bool shortcuts_suspended(tk::Interp& ip, const std::string& widget);

}  // namespace shell
