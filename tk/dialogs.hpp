#pragma once
// Tk's own dialogs (message boxes and the file dialogs), called through one helper so that
// the program knows while one of them is open: shortcuts bound on Tk's `all` tag would
// otherwise fire inside those dialogs.
#include <string>
#include <vector>

#include "tk/interp.hpp"

namespace tk {

// Counts one open Tk dialog in an interpreter for as long as it lives, also when the dialog
// call fails. The count lives with the interpreter and goes with it.
class DialogGuard {
 public:
  explicit DialogGuard(Interp& ip);
  ~DialogGuard();
  DialogGuard(const DialogGuard&) = delete;
  DialogGuard& operator=(const DialogGuard&) = delete;

  // Whether a guarded dialog is open in this interpreter.
  static bool any_open(Interp& ip);

 private:
  Interp& ip_;
};

// Calls one of Tk's dialog commands (tk_messageBox, tk_getOpenFile, tk_getSaveFile,
// tk_chooseDirectory) with its words, e.g. {"tk_messageBox", "-title", t, "-message", m},
// under a DialogGuard, and returns its answer. A message box's -message and -detail texts
// are cut to a length it can lay out. Every caller of these dialogs goes through here.
// No dialog opens while Tk holds back events inside its own work (a text widget's scroll):
// there a message box that asks nothing is shown at the next turn of the event loop that
// services hand-offs and "ok" is returned at once, and any other dialog throws TclError.
std::string tk_dialog(Interp& ip, const std::vector<Obj>& words);

// Whether a dialog called through tk_dialog is open in this interpreter.
bool tk_dialog_open(Interp& ip);

}  // namespace tk
