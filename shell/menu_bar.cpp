// The menu bar: six menus of commands, and the Solve/Stop entry found by its label.
#include "base/carry_on.hpp"
#include "base/log.hpp"
#include "shell/close_request.hpp"
#include "shell/help_links.hpp"
#include "velda/velda_ide_bootstrap.hpp"

namespace {

// A Tcl command that runs `fn` with no arguments.
std::string command_of(tk::Interp& ip, std::function<void()> fn, const std::string& hint) {
  // Registers fn as a Tcl command and gives back its name; the command ignores whatever words Tcl
  // passes and returns an empty result.
  return ip.command(
      [fn = std::move(fn)](const std::vector<std::string>&) {
        fn();
        return std::string();
      },
      hint);
}

tk::Widget submenu(tk::Interp& ip, const std::string& path) {
  // With -tearoff 0 there is no tear-off line, so the first real entry sits at index 0, which
  // _find_run_stop_menu_index relies on when it counts entries.
  return tk::make(ip, "menu", path, {"-tearoff", 0});
}

}  // namespace

void ShellPart::_setup_menu() {
  tk::Interp& ip = *tk_;
  auto cmd = [&](std::function<void()> fn) { return command_of(ip, std::move(fn), "menu"); };
  auto add_command = [&](const tk::Widget& menu, const std::string& label, std::function<void()> fn,
                         const std::string& accel = "") {
    // Every entry gets a Tcl command of its own; the -accelerator text is only shown beside the
    // label and binds no key, the keys come from _bind_shortcuts.
    std::vector<tk::Obj> words{"add", "command", "-label", label, "-command", cmd(std::move(fn))};
    if (!accel.empty()) {
      words.emplace_back("-accelerator");
      words.emplace_back(accel);
    }
    menu.call(words);
  };

  // The bar must exist before the submenus, whose paths under .menubar make them its children.
  menubar = tk::make(ip, "menu", ".menubar");

  tk::Widget file_menu = submenu(ip, ".menubar.file");
  add_command(
      file_menu, "New Model", [this] { window().new_model(); }, _accel("N"));
  add_command(file_menu, "New Session", [this] { window().new_session(); });
  file_menu.call({"add", "separator"});
  add_command(file_menu, "Open Model...", [this] { window().open_model(); });
  add_command(file_menu, "Open Data...", [this] { window().open_data(); });
  file_menu.call({"add", "separator"});
  add_command(
      file_menu, "Save", [this] { window().save_current_buffer(); }, _accel("S"));
  add_command(file_menu, "Save As...", [this] { window().save_current_buffer_as(); });
  add_command(file_menu, "Export model...", [this] { window().export_model(); });
  file_menu.call({"add", "separator"});
  // Exit takes the same route as the window's close button, so unsaved editor text is offered for
  // saving first.
  add_command(file_menu, "Exit", [this] { shell::close_after_asking(window()); });
  menubar.call({"add", "cascade", "-label", "File", "-menu", file_menu.path()});

  tk::Widget edit_menu = submenu(ip, ".menubar.edit");
  add_command(
      edit_menu, "Undo", [this] { window()._undo(); }, _accel("Z"));
  add_command(
      edit_menu, "Redo", [this] { window()._redo(); }, "Shift+" + _accel("Z"));
  edit_menu.call({"add", "separator"});
  add_command(
      edit_menu, "Find...", [this] { window()._open_find_replace_dialog(); }, _accel("F"));
  add_command(edit_menu, "Replace...", [this] { window()._open_find_replace_dialog(true); });
  menubar.call({"add", "cascade", "-label", "Edit", "-menu", edit_menu.path()});

  run_menu = submenu(ip, ".menubar.run");
  // Both commands are made once and kept, so _set_run_menu_running can swap the entry between them
  // without registering new commands on each switch.
  _run_model_command = cmd([this] { window().run_model(); });
  _stop_model_command = cmd([this] { window().stop_model(); });
  // Added directly rather than through add_command so the entry uses the stored command name.
  run_menu.call({"add", "command", "-label", "Solve Model", "-command", _run_model_command,
                 "-accelerator", _accel("R")});
  tk::Widget solver_menu = submenu(ip, ".menubar.run.solver");
  std::string refresh_status = cmd([this] { _refresh_status_context(); });
  // Both radiobuttons share the solver variable: picking one sets it to "gurobi" or "scipy", then
  // the status bar's context is refreshed.
  for (const auto& [label, value] :
       {std::pair{"Gurobi", "gurobi"}, std::pair{"Scipy (HiGHS)", "scipy"}})
    solver_menu.call({"add", "radiobutton", "-label", label, "-variable", solver.name(), "-value",
                      value, "-command", refresh_status});
  run_menu.call({"add", "cascade", "-label", "Solver", "-menu", solver_menu.path()});
  menubar.call({"add", "cascade", "-label", "Solve", "-menu", run_menu.path()});

  genai_menu = submenu(ip, ".menubar.genai");
  // A disabled entry that only shows its label; choosing it does nothing.
  genai_menu.call({"add", "command", "-label", "Loading models...", "-state", "disabled"});
  menubar.call({"add", "cascade", "-label", "GenAI", "-menu", genai_menu.path()});

  tk::Widget settings_menu = submenu(ip, ".menubar.settings");
  tk::Widget font_menu = submenu(ip, ".menubar.settings.font_size");
  // Each size goes to font_size_var as its value, so the radiobutton matching the size that
  // _change_font_size stores into that variable is shown as selected.
  const std::pair<int, const char*> sizes[] = {
      {10, "Small (10)"}, {12, "Medium (12)"}, {14, "Large (14)"}, {16, "Extra Large (16)"}};
  for (const auto& [size, label] : sizes)
    font_menu.call({"add", "radiobutton", "-label", label, "-variable", font_size_var.name(),
                    "-value", size, "-command", cmd(_make_change_font_cmd(size))});
  settings_menu.call({"add", "cascade", "-label", "Font Size", "-menu", font_menu.path()});
  tk::Widget theme_menu = submenu(ip, ".menubar.settings.theme");
  for (const auto& [label, value] :
       {std::pair{"Light (Flatly)", "flatly"}, std::pair{"Dark (Darkly)", "darkly"}})
    theme_menu.call({"add", "radiobutton", "-label", label, "-variable", window().theme_var.name(),
                     "-value", value, "-command", cmd(window()._make_theme_cmd(value))});
  settings_menu.call({"add", "cascade", "-label", "Theme", "-menu", theme_menu.path()});
  menubar.call({"add", "cascade", "-label", "Settings", "-menu", settings_menu.path()});

  tk::Widget help_menu = submenu(ip, ".menubar.help");
  add_command(help_menu, "User Guide", [this] { _open_url(shell::user_guide_url()); });
  add_command(help_menu, "Examples", [this] { _open_url(shell::examples_url()); });
  add_command(help_menu, "GitHub", [this] { _open_url(shell::PROJECT_PAGE_URL); });
  help_menu.call({"add", "separator"});
  add_command(help_menu, "About", [this] { show_about(); });
  menubar.call({"add", "cascade", "-label", "Help", "-menu", help_menu.path()});

  // The finished bar is attached to the root window last, after every cascade is in it.
  ip.call({".", "configure", "-menu", menubar.path()});
}

// For example _accel("S") gives "Ctrl+S", or "Cmd+S" on macOS; Redo puts "Shift+" in front, giving
// "Shift+Ctrl+Z".
std::string ShellPart::_accel(const std::string& key) const {
#ifdef __APPLE__
  return "Cmd+" + key;
#else
  return "Ctrl+" + key;
#endif
}

// Finds the Solve/Stop entry by its label rather than by a fixed index; gives nullopt when the run
// menu was never made, holds no entries, or has neither label.
std::optional<int> ShellPart::_find_run_stop_menu_index() {
  if (run_menu.empty()) return std::nullopt;
  try {
    std::string last = run_menu.call({"index", "end"});
    // Tk answers "none" for an empty menu, which std::stoi could not parse.
    if (last == "none") return std::nullopt;
    int count = std::stoi(last);
    // "index end" names the last entry itself, so the loop includes it.
    for (int i = 0; i <= count; ++i) {
      std::string label;
      try {
        label = run_menu.call({"entrycget", i, "-label"});
      } catch (const tk::TclError&) {
        // An entry without a -label, such as a separator, makes entrycget fail; it is skipped
        // rather than ending the search.
        continue;
      }
      if (label == "Solve Model" || label == "Stop Model") return i;
    }
  } catch (const std::exception& failure) {
    // Any other failure, such as an unparsable index, is logged and treated as not found.
    base::log_passed_over(base::log::WINDOW_CHANNEL, failure);
  }
  return std::nullopt;
}

void ShellPart::_set_run_menu_running(bool running) {
  std::optional<int> index = _find_run_stop_menu_index();
  if (!index) return;
  // Label, command and accelerator change together; the running state shows no accelerator.
  if (running)
    run_menu.call({"entryconfigure", *index, "-label", "Stop Model", "-command",
                   _stop_model_command, "-accelerator", ""});
  else
    run_menu.call({"entryconfigure", *index, "-label", "Solve Model", "-command",
                   _run_model_command, "-accelerator", _accel("R")});
}
