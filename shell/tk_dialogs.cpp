// The shortcut guard built on the count of open Tk dialogs.
#include "shell/tk_dialogs.hpp"

namespace shell {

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
