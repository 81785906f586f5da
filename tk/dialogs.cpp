// The counter of open Tk dialogs, kept in the interpreter's associated data, and the one
// call of those dialogs.
#include "tk/dialogs.hpp"

#include <tcl.h>
#include <tk.h>

#include "base/long_text.hpp"

namespace tk {

namespace {

const char* const kDepthKey = "corvane::tk_dialog_depth";
// Longest text a message box shows, in characters.
constexpr std::size_t kDialogTextLimit = 2000;

int& depth(Interp& ip) {
  auto* d = static_cast<int*>(Tcl_GetAssocData(ip.raw(), kDepthKey, nullptr));
  if (!d) {
    d = new int(0);
    Tcl_SetAssocData(
        ip.raw(), kDepthKey, [](ClientData data, Tcl_Interp*) { delete static_cast<int*>(data); },
        d);
  }
  return *d;
}

// Whether Tk services events under a restriction of its own right now: a text widget's scroll
// waiting for the window system's answer to its copy, a wait for the window manager. Until
// that work returns, every event it does not wait for is held back, a dialog's keys and clicks
// among them, so a dialog opened there would wait for ever.
bool events_held_back() {
  ClientData arg = nullptr;
  Tk_RestrictProc* restriction = Tk_RestrictEvents(nullptr, nullptr, &arg);
  ClientData none = nullptr;
  Tk_RestrictEvents(restriction, arg, &none);
  return restriction != nullptr;
}

// Whether `words` is a message box that asks nothing: its one answer is "ok".
bool asks_nothing(const std::vector<Obj>& words) {
  if (words.empty() || words[0].str() != "tk_messageBox") return false;
  std::string type = "ok";
  for (std::size_t i = 1; i + 1 < words.size(); i += 2)
    if (words[i].str() == "-type") type = words[i + 1].str();
  return type == "ok";
}

}  // namespace

DialogGuard::DialogGuard(Interp& ip) : ip_(ip) {
  ++depth(ip_);
}

DialogGuard::~DialogGuard() {
  --depth(ip_);
}

bool DialogGuard::any_open(Interp& ip) {
  return depth(ip) > 0;
}

std::string tk_dialog(Interp& ip, const std::vector<Obj>& words) {
  if (events_held_back()) {
    // A message opens at the next turn of the event loop that services hand-offs, where Tk
    // holds nothing back; a question cannot wait for its answer and is not asked.
    if (!asks_nothing(words))
      throw TclError("a dialog cannot open while Tk holds back events: " +
                     (words.empty() ? std::string() : words[0].str()));
    post([&ip, words] { tk_dialog(ip, words); });
    return "ok";
  }
  DialogGuard open(ip);
  // A message box wraps its texts in labels: a huge one (an error echoing a 1 MB name) would
  // take seconds to lay out and more pixmap than the window system gives.
  std::vector<Obj> bounded = words;
  for (std::size_t i = 1; i + 1 < bounded.size(); ++i) {
    const std::string option = bounded[i].str();
    if (option == "-message" || option == "-detail")
      bounded[i + 1] = Obj(base::shorten_middle(bounded[i + 1].str(), kDialogTextLimit));
  }
  return ip.call(bounded);
}

bool tk_dialog_open(Interp& ip) {
  return DialogGuard::any_open(ip);
}

}  // namespace tk
