// The counter of open Tk dialogs, kept in the interpreter's associated data, and the one
// call of those dialogs.
#include "tk/dialogs.hpp"

#include <tcl.h>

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
