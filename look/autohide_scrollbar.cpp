// Hides a widget's vertical scrollbar while all of its content is visible.
#include <memory>

#include "velda/velda_ide_bootstrap.hpp"

namespace {

struct AutohideState {
  bool shown = true;
  std::string pack_side = "right";
  std::string pack_fill = "y";
  std::string manager;
};

// "-side right -fill y ..." -> the value after `option`, or `fallback`.
std::string pack_option(tk::Interp& ip, const std::string& info, const std::string& option,
                        const std::string& fallback) {
  (void)ip;
  tk::Obj list(info);
  int n = 0;
  Tcl_Obj** items = nullptr;
  if (Tcl_ListObjGetElements(nullptr, list.get(), &n, &items) != TCL_OK) return fallback;
  for (int i = 0; i + 1 < n; i += 2)
    if (tk::from_tcl(items[i]) == option) return tk::from_tcl(items[i + 1]);
  return fallback;
}

}  // namespace

void VUZOVU::_bind_autohide_vertical_scrollbar(const tk::Widget& widget,
                                               const tk::Widget& scrollbar,
                                               std::function<void()> on_toggle) {
  tk::Interp& ip = *tk_;
  auto state = std::make_shared<AutohideState>();
  auto update = [&ip, widget, scrollbar, state, on_toggle](const std::string& first,
                                                           const std::string& last) {
    try {
      scrollbar.call({"set", first, last});
    } catch (const tk::TclError&) {
    }
    bool all_visible = true;
    try {
      all_visible = std::stod(first) <= 0.0 && std::stod(last) >= 1.0;
    } catch (const std::exception&) {
    }
    bool want = !all_visible;
    if (want == state->shown) return;
    try {
      if (!want) {
        state->manager = ip.call({"winfo", "manager", scrollbar.path()});
        if (state->manager == "pack") {
          std::string info = ip.call({"pack", "info", scrollbar.path()});
          state->pack_side = pack_option(ip, info, "-side", "right");
          state->pack_fill = pack_option(ip, info, "-fill", "y");
          ip.call({"pack", "forget", scrollbar.path()});
        } else {
          ip.call({"grid", "remove", scrollbar.path()});
        }
      } else if (state->manager == "pack") {
        ip.call({"pack", scrollbar.path(), "-side", state->pack_side, "-fill", state->pack_fill});
      } else {
        ip.call({"grid", scrollbar.path()});
      }
      state->shown = want;
    } catch (const tk::TclError&) {
      return;
    }
    if (on_toggle) ip.after_idle(on_toggle);
  };
  std::string handler = ip.command(
      [update](const std::vector<std::string>& args) {
        update(args.size() > 0 ? args[0] : "0", args.size() > 1 ? args[1] : "1");
        return std::string();
      },
      "autohide");
  widget.configure({"-yscrollcommand", handler});
  ip.after_idle([widget, update] {
    if (!widget.exists()) return;
    tk::Obj view = widget.call_obj({"yview"});
    int n = 0;
    Tcl_Obj** items = nullptr;
    if (Tcl_ListObjGetElements(nullptr, view.get(), &n, &items) == TCL_OK && n == 2)
      update(tk::from_tcl(items[0]), tk::from_tcl(items[1]));
  });
}
