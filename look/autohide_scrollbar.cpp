// Hides a widget's vertical scrollbar while all of its content is in view (the history list,
// the composer's prompt) and runs a callback at idle time after each show or hide.
#include <memory>

#include "base/carry_on.hpp"
#include "base/log.hpp"
#include "look/autohide_rule.hpp"
#include "velda/velda_ide_bootstrap.hpp"

namespace {

// How the scrollbar was placed when it was bound; it is shown and hidden the same way.
struct Placement {
  std::string manager;  // "grid", "pack", or anything else (not shown or hidden)
  std::string pack_side = "right";
  std::string pack_fill = "y";
};

Placement read_placement(tk::Interp& ip, const tk::Widget& scrollbar) {
  Placement placement;
  placement.manager = ip.call({"winfo", "manager", scrollbar.path()});
  if (placement.manager != "pack") return placement;
  try {
    auto info = tk::list_elements(ip.call_obj({"pack", "info", scrollbar.path()}));
    for (size_t i = 0; info && i + 1 < info->size(); i += 2) {
      std::string option = (*info)[i].str(), value = (*info)[i + 1].str();
      if (option == "-side" && !value.empty()) placement.pack_side = value;
      if (option == "-fill" && !value.empty()) placement.pack_fill = value;
    }
  } catch (const tk::TclError& failure) {
    base::log_passed_over(base::log::WINDOW_CHANNEL, failure);
  }
  return placement;
}

void show_or_hide(tk::Interp& ip, const tk::Widget& scrollbar, const Placement& placement,
                  bool show) {
  // A bare "grid" restores the placement that "grid remove" remembered.
  if (placement.manager == "grid" && show)
    ip.call({"grid", scrollbar.path()});
  else if (placement.manager == "grid")
    ip.call({"grid", "remove", scrollbar.path()});
  else if (placement.manager == "pack" && show)
    ip.call({"pack", scrollbar.path(), "-side", placement.pack_side, "-fill", placement.pack_fill});
  else if (placement.manager == "pack")
    ip.call({"pack", "forget", scrollbar.path()});
}

}  // namespace

void LookPart::_bind_autohide_vertical_scrollbar(const tk::Widget& widget,
                                                 const tk::Widget& scrollbar,
                                                 std::function<void()> on_toggle) {
  if (widget.empty() || scrollbar.empty()) return;
  tk::Interp& ip = *tk_;
  try {
    Placement placement = read_placement(ip, scrollbar);
    auto state = std::make_shared<look::AutohideState>();
    // The widget's scroll command: feeds the scrollbar, then shows or hides it on a change.
    // A failure to show or hide is left to the toolkit's report of callback errors.
    auto set_visibility = [&ip, scrollbar, placement, state, on_toggle](const std::string& first,
                                                                        const std::string& last) {
      try {
        scrollbar.call({"set", first, last});
      } catch (const tk::TclError& failure) {
        base::log_passed_over(base::log::WINDOW_CHANNEL, failure);
      }
      std::optional<bool> flip = state->flip_for(first, last);
      if (!flip) return;
      show_or_hide(ip, scrollbar, placement, *flip);
      state->set_visible(*flip);
      if (on_toggle) {
        base::carry_on(base::log::WINDOW_CHANNEL, [&] { ip.after_idle(on_toggle); });
      }
    };
    std::string handler = ip.command(
        [set_visibility](const std::vector<std::string>& args) {
          set_visibility(args.size() > 0 ? args[0] : "", args.size() > 1 ? args[1] : "");
          return std::string();
        },
        "autohide");
    widget.configure({"-yscrollcommand", handler});
    ip.after_idle([widget, set_visibility] {
      if (!widget.exists()) return;
      auto view = tk::list_elements(widget.call_obj({"yview"}));
      if (view && view->size() == 2) set_visibility((*view)[0].str(), (*view)[1].str());
    });
  } catch (const std::exception& failure) {
    base::log_passed_over(base::log::WINDOW_CHANNEL, failure);
  }
}
