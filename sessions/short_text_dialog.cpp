// The small modal dialog that asks for a short text (the label of a history entry).
#include <memory>

#include "velda/velda_ide_bootstrap.hpp"

// Runs a nested event loop with tkwait until the dialog window is destroyed, then returns the
// entry's text if OK or Return ended it, or nothing if Cancel, Escape or a close by the window
// manager did.
std::optional<std::string> SessionsPart::_ask_short_text(const std::string& title,
                                                         const std::string& prompt,
                                                         const std::string& initial_text) {
  tk::Interp& ip = *tk_;
  tk::Widget dlg = tk::make(ip, "toplevel", ip.child_path(".", "short_text"));
  ip.call({"wm", "title", dlg.path(), title});
  ip.call({"wm", "transient", dlg.path(), "."});
  // The grab sends all input to this dialog, so the rest of the window cannot be used while the
  // caller waits for the answer.
  ip.call({"grab", "set", dlg.path()});
  ip.call({"wm", "resizable", dlg.path(), 0, 0});

  tk::Widget frame = tk::make(ip, "ttk::frame", dlg.path() + ".frame", {"-padding", 12});
  ip.call({"grid", frame.path(), "-row", 0, "-column", 0, "-sticky", "nsew"});
  ip.call({"grid", "columnconfigure", dlg.path(), 0, "-weight", 1});
  ip.call({"grid", "rowconfigure", dlg.path(), 0, "-weight", 1});
  ip.call({"grid", "columnconfigure", frame.path(), 0, "-weight", 1});

  tk::Widget label = tk::make(ip, "ttk::label", frame.path() + ".prompt",
                              {"-text", prompt, "-anchor", "w", "-style", "TLabel"});
  ip.call({"grid", label.path(), "-row", 0, "-column", 0, "-sticky", "ew", "-pady", tk::Obj{0, 6}});

  tk::StringVar text_var(ip, initial_text);
  tk::Widget entry = tk::make(ip, "ttk::entry", frame.path() + ".entry",
                              {"-textvariable", text_var.name(), "-width", 48});
  ip.call({"grid", entry.path(), "-row", 1, "-column", 0, "-sticky", "ew"});
  ip.call({"focus", entry.path()});
  // With the whole initial text selected, typing replaces it rather than adding to it.
  entry.call({"selection", "range", 0, "end"});

  tk::Widget buttons = tk::make(ip, "ttk::frame", frame.path() + ".buttons");
  ip.call(
      {"grid", buttons.path(), "-row", 2, "-column", 0, "-sticky", "e", "-pady", tk::Obj{10, 0}});

  // Shared by the callbacks and this function; it starts empty, so a window destroyed without OK
  // or Cancel still returns nothing.
  auto result = std::make_shared<std::optional<std::string>>();
  // The check stops a second close, or the close in the catch below, from destroying a window that
  // is already gone.
  auto close = [dlg] {
    if (dlg.exists()) dlg.interp().call({"destroy", dlg.path()});
  };
  auto on_ok = [result, text_var, close](const std::vector<std::string>&) {
    *result = text_var.get();
    close();
    return std::string();
  };
  auto on_cancel = [result, close](const std::vector<std::string>&) {
    result->reset();
    close();
    return std::string();
  };
  std::vector<std::string> commands = {ip.command(on_ok, "short_text_ok"),
                                       ip.command(on_cancel, "short_text_cancel")};
  tk::make(ip, "ttk::button", buttons.path() + ".cancel",
           {"-text", "Cancel", "-command", commands[1]});
  ip.call({"grid", buttons.path() + ".cancel", "-row", 0, "-column", 1, "-padx", tk::Obj{6, 0}});
  tk::make(ip, "ttk::button", buttons.path() + ".ok", {"-text", "OK", "-command", commands[0]});
  ip.call({"grid", buttons.path() + ".ok", "-row", 0, "-column", 0});
  // Bound on the toplevel, whose tag is in each child's bindtags, so Return and Escape also act
  // while the entry has focus.
  commands.push_back(ip.bind(dlg.path(), "<Return>", on_ok));
  commands.push_back(ip.bind(dlg.path(), "<Escape>", on_cancel));

  // If the nested loop throws, the dialog goes and its Tcl commands are deleted before the
  // exception passes on, so no command is left calling lambdas that hold result and text_var.
  try {
    ip.call({"tkwait", "window", dlg.path()});
  } catch (...) {
    close();
    for (const auto& name : commands) ip.delete_command(name);
    throw;
  }
  for (const auto& name : commands) ip.delete_command(name);
  // The entry's Tcl variable is removed once its value has been copied into result.
  ip.call({"unset", "-nocomplain", text_var.name()});
  return *result;
}
