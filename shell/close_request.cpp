#include "shell/close_request.hpp"

#include "editors/unsaved_changes.hpp"
#include "tk/dialogs.hpp"

namespace shell {

namespace {

// How often a close that waits for dialogs looks whether they have returned.
constexpr int kDialogEndPollMs = 10;

// Ends the dialogs that wait for an answer in an event loop of their own, the innermost
// first: Tk's message boxes and file dialogs are answered as a cancel through the variable
// they wait on (their own code then releases the grab and the window), and the window's own
// dialogs that hold the grab are destroyed, which their wait takes as a cancel.
void end_waiting_dialogs(tk::Interp& ip) {
  for (const std::string& grabbed : tk::list_items(ip.call_obj({"grab", "current"}))) {
    const std::string top = ip.call({"winfo", "toplevel", grabbed});
    if (top.rfind(".__tk", 0) != 0) ip.call({"destroy", top});
  }
  ip.call({"set", "::tk::Priv(button)", "cancel"});
  ip.call({"set", "::tk::Priv(selectFilePath)", ""});
}

// Whether a dialog is open that waits for an answer: one of Tk's own, or one that holds the
// grab (the window's modal dialogs wait for their window to go).
bool dialog_waits(tk::Interp& ip) {
  return tk::tk_dialog_open(ip) || !tk::list_items(ip.call_obj({"grab", "current"})).empty();
}

void close_once_dialogs_returned(VUZOVU& w) {
  tk::Interp& ip = w.interp();
  if (dialog_waits(ip)) {
    end_waiting_dialogs(ip);
    ip.after(kDialogEndPollMs, [&w] { close_once_dialogs_returned(w); });
    return;
  }
  w._close_waits_for_dialogs = false;
  close_after_asking(w);
}

}  // namespace

void close_after_asking(VUZOVU& w) {
  // A second request while the first asks, or while dialogs end, is the same close.
  if (w._shutting_down || w._close_request_asking || w._close_waits_for_dialogs) return;
  // Closed inside a dialog's own event loop, the window would be gone when the dialog goes
  // on to release its grab: the close waits until every dialog has returned.
  if (dialog_waits(w.interp())) {
    w._close_waits_for_dialogs = true;
    close_once_dialogs_returned(w);
    return;
  }
  w._close_request_asking = true;
  bool settled = false;
  try {
    settled = editors::settle_unsaved_changes(w, {&editors::MODEL_EDITOR, &editors::DATA_EDITOR});
  } catch (...) {
    w._close_request_asking = false;
    throw;
  }
  w._close_request_asking = false;
  if (settled) w._on_close();
}

}  // namespace shell
