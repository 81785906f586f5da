// The pane tree: a vertical paned window holding the top and bottom rows.
#include "velda/velda_ide_bootstrap.hpp"

namespace {

// Both rows and the outer window share these options; only the orientation differs.
std::vector<tk::Obj> paned_options(const char* orient) {
  return {"-orient",    orient, "-sashrelief", "flat", "-bd",     0,     "-bg", "#e9ecef",
          "-sashwidth", 6,      "-showhandle", 0,      "-relief", "flat"};
}

}  // namespace

void ShellPart::_setup_panes() {
  tk::Interp& ip = *tk_;
  tk::Widget outer = tk::make(ip, "panedwindow", ".editor_output_paned", paned_options("vertical"));
  ip.call({"pack", outer.path(), "-fill", "both", "-expand", 1, "-padx", 5, "-pady", 5});
  editor_output_paned = outer;

  top_row_paned = tk::make(ip, "panedwindow", outer.path() + ".top", paned_options("horizontal"));
  // The top row stretches whenever the window grows, while the bottom row keeps at least 150
  // pixels.
  outer.call({"add", top_row_paned.path(), "-stretch", "always"});
  bottom_row_paned =
      tk::make(ip, "panedwindow", outer.path() + ".bottom", paned_options("horizontal"));
  outer.call({"add", bottom_row_paned.path(), "-minsize", 150});

  // Each row exists before the setups that place panels in it.
  window()._setup_editors(top_row_paned);
  window()._setup_genai_panel(top_row_paned);
  window()._setup_output(bottom_row_paned);
  window()._setup_sessions_panel(bottom_row_paned);

  // Wraps a no-argument function as a binding callback that ignores the event's words and returns
  // an empty result.
  auto no_args = [](std::function<void()> fn) {
    return [fn](const std::vector<std::string>&) {
      fn();
      return std::string();
    };
  };
  // Configure fires whenever the top row is resized; each ButtonRelease-1 binding fires after a
  // sash drag in its row and syncs the side panel width from that row.
  ip.bind(top_row_paned.path(), "<Configure>",
          no_args([this] { window()._on_main_paned_configure(); }), {}, true);
  ip.bind(top_row_paned.path(), "<ButtonRelease-1>",
          no_args([this] { window()._sync_side_panel_width_from_top(); }), {}, true);
  ip.bind(bottom_row_paned.path(), "<ButtonRelease-1>",
          no_args([this] { window()._sync_side_panel_width_from_bottom(); }), {}, true);
}
