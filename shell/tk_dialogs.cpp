// The counter of open Tk dialogs, kept per interpreter, and the shortcut guard built on it.
#include "shell/tk_dialogs.hpp"

#include "base/long_text.hpp"

namespace shell {

namespace {

const char* const kDepthKey = "corvane::tk_dialog_depth";
// Longest text a message box shows, in characters.
constexpr std::size_t kDialogTextLimit = 2000;

int& depth(tk::Interp& ip) {
  auto* d = static_cast<int*>(Tcl_GetAssocData(ip.raw(), kDepthKey, nullptr));
  if (!d) {
    d = new int(0);
    Tcl_SetAssocData(
        ip.raw(), kDepthKey, [](ClientData data, Tcl_Interp*) { delete static_cast<int*>(data); },
        d);
  }
  return *d;
}

// Counts one open dialog for as long as it lives, also when the dialog call fails.
class OpenDialog {
 public:
  explicit OpenDialog(tk::Interp& ip) : ip_(ip) { ++depth(ip_); }
  ~OpenDialog() { --depth(ip_); }
  OpenDialog(const OpenDialog&) = delete;
  OpenDialog& operator=(const OpenDialog&) = delete;

 private:
  tk::Interp& ip_;
};

}  // namespace

std::string tk_dialog(tk::Interp& ip, const std::vector<tk::Obj>& words) {
  OpenDialog open(ip);
  // A message box wraps its texts in labels: a huge one (an error echoing a 1 MB name) would
  // take seconds to lay out and more pixmap than the window system gives.
  std::vector<tk::Obj> bounded = words;
  for (std::size_t i = 1; i + 1 < bounded.size(); ++i) {
    const std::string option = bounded[i].str();
    if (option == "-message" || option == "-detail")
      bounded[i + 1] = tk::Obj(base::shorten_middle(bounded[i + 1].str(), kDialogTextLimit));
  }
  return ip.call(bounded);
}

bool tk_dialog_open(tk::Interp& ip) {
  return depth(ip) > 0;
}

bool shortcuts_suspended(tk::Interp& ip, const std::string& widget) {
  if (tk_dialog_open(ip)) return true;
  if (widget.empty()) return false;
  try {
    std::string top = ip.call({"winfo", "toplevel", widget});
    std::string name = top.substr(top.rfind('.') + 1);
    return name.rfind("__tk", 0) == 0;
  } catch (const tk::TclError&) {
    return false;
  }
}

}  // namespace shell
