// Opening the Find and Replace dialog: the lock first, then the grabbed window with its
// entries, check boxes, buttons and keys. Ctrl+F while it is open brings it forward.
#include <memory>

#include "find/find_replace_dialog.hpp"
#include "shell/tk_dialogs.hpp"

namespace find {

namespace {

// Registers `fn` as a command released with the dialog.
std::string command(const std::shared_ptr<FindReplaceDialog>& d, tk::Callback fn,
                    const std::string& hint) {
  // The name is kept in d->commands so that the Destroy binding of release_with_window deletes it
  // with the window.
  std::string name = d->win.interp().command(std::move(fn), hint, true);
  d->commands.push_back(name);
  return name;
}

void bind_key(const std::shared_ptr<FindReplaceDialog>& d, const std::string& sequence,
              std::string (FindReplaceDialog::*handler)()) {
  // Only a raw pointer is captured. The dialog object is held by the shared_ptr that the Destroy
  // binding of release_with_window captures.
  FindReplaceDialog* raw = d.get();
  // The binding's own name goes into d->commands too, so key bindings are released along with the
  // commands.
  d->commands.push_back(d->win.interp().bind(
      d->dialog.path(), sequence,
      [raw, handler](const std::vector<std::string>&) { return (raw->*handler)(); }));
}

void build_widgets(const std::shared_ptr<FindReplaceDialog>& d) {
  tk::Interp& ip = d->win.interp();
  const std::string& top = d->dialog.path();
  // Builds one grid call for a widget. An empty sticky string leaves -sticky out, so the widget
  // sits centred in its cell.
  auto place = [&](const std::string& path, int row, int column, int span, const char* sticky,
                   int padx, const tk::Obj& pady) {
    std::vector<tk::Obj> words{"grid",        path, "-row",  row,  "-column", column,
                               "-columnspan", span, "-padx", padx, "-pady",   pady};
    if (*sticky) {
      words.emplace_back("-sticky");
      words.emplace_back(sticky);
    }
    ip.call(words);
  };

  tk::make(ip, "ttk::label", top + ".find_label", {"-text", "Find:"});
  place(top + ".find_label", 0, 0, 1, "w", 6, tk::Obj{8, 2});
  // build_widgets reads the names of fg_var, rp_var, regex_var and case_var.
  // _open_find_replace_dialog therefore creates those variables before calling it.
  d->find_entry = tk::make(ip, "ttk::entry", top + ".find_entry",
                           {"-width", 40, "-textvariable", d->fg_var.name()});
  // The entry spans columns 1 to 3, right of its label in column 0. The Replace entry below it
  // does the same.
  place(d->find_entry.path(), 0, 1, 3, "", 6, tk::Obj{8, 2});

  tk::make(ip, "ttk::label", top + ".replace_label", {"-text", "Replace:"});
  place(top + ".replace_label", 1, 0, 1, "w", 6, 2);
  d->replace_entry = tk::make(ip, "ttk::entry", top + ".replace_entry",
                              {"-width", 40, "-textvariable", d->rp_var.name()});
  place(d->replace_entry.path(), 1, 1, 3, "", 6, 2);

  tk::make(ip, "ttk::checkbutton", top + ".regex_cb",
           {"-text", "Regex", "-variable", d->regex_var.name()});
  // Both check boxes sit on row 2 under the entries, in columns 1 and 2.
  place(top + ".regex_cb", 2, 1, 1, "w", 6, 0);
  tk::make(ip, "ttk::checkbutton", top + ".case_cb",
           {"-text", "Case sensitive", "-variable", d->case_var.name()});
  place(top + ".case_cb", 2, 2, 1, "w", 6, 0);
}

void build_buttons(const std::shared_ptr<FindReplaceDialog>& d) {
  tk::Interp& ip = d->win.interp();
  const std::string frame = d->dialog.path() + ".btn_frame";
  tk::make(ip, "ttk::frame", frame);
  // The button row goes on row 3 under the check boxes and spans all four grid columns.
  ip.call({"grid", frame, "-row", 3, "-column", 0, "-columnspan", 4, "-padx", 0, "-pady", 8});
  FindReplaceDialog* raw = d.get();
  struct Button {
    const char* name;
    const char* text;
    tk::Callback run;
  };
  // Prev and Next give back the "break" of their handlers, and the two Replace buttons give an
  // empty string. The wrapper at the loop drops either.
  const Button buttons[] = {
      {"prev", "Prev", [raw](const auto&) { return raw->_find_prev(); }},
      {"next", "Next", [raw](const auto&) { return raw->_find_next(); }},
      {"replace", "Replace",
       [raw](const auto&) {
         raw->_replace_one();
         return std::string();
       }},
      {"replace_all", "Replace All",
       [raw](const auto&) {
         raw->_replace_all();
         return std::string();
       }},
  };
  int column = 0;
  for (const Button& b : buttons) {
    // A button's command gives no "break" to anyone: its result is dropped.
    std::string name = command(
        d,
        [run = b.run](const std::vector<std::string>& args) {
          run(args);
          return std::string();
        },
        std::string("find_") + b.name);
    tk::make(ip, "ttk::button", frame + "." + b.name, {"-text", b.text, "-command", name});
    // The four buttons take columns 0 to 3 of the frame in this order. column ends at 4, which
    // Close then takes.
    ip.call({"grid", frame + "." + b.name, "-row", 0, "-column", column++, "-padx", 4});
  }
  // Close runs Tcl's destroy on the dialog directly, so it registers no command. Destroying the
  // window fires the binding of release_with_window.
  tk::make(ip, "ttk::button", frame + ".close",
           {"-text", "Close", "-command", tk::list({"destroy", d->dialog.path()})});
  ip.call({"grid", frame + ".close", "-row", 0, "-column", column, "-padx", 4});
}

void bind_keys(const std::shared_ptr<FindReplaceDialog>& d) {
  // Control is bound everywhere. On macOS Command is bound as well, which doubles each of the four
  // bindings below.
  std::vector<std::string> modifiers{"Control"};
#ifdef __APPLE__
  modifiers.push_back("Command");
#endif
  for (const std::string& m : modifiers) {
    // With Shift held, "-Shift-Z" is the more specific match, so "Z" alone stays undo.
    bind_key(d, "<" + m + "-z>", &FindReplaceDialog::_dlg_undo);
    bind_key(d, "<" + m + "-Z>", &FindReplaceDialog::_dlg_undo);
    bind_key(d, "<" + m + "-Shift-Z>", &FindReplaceDialog::_dlg_redo);
    // Ctrl+Y is a second way to redo, next to Shift+Z.
    bind_key(d, "<" + m + "-y>", &FindReplaceDialog::_dlg_redo);
  }
}

// Releases the dialog's commands and variables when its window goes.
void release_with_window(const std::shared_ptr<FindReplaceDialog>& d) {
  // ip is captured by reference, so the interpreter must outlive this binding. d is captured by
  // value, which holds the dialog object until the binding goes.
  tk::Interp& ip = d->win.interp();
  d->commands.push_back(ip.bind(d->dialog.path(), "<Destroy>",
                                [d, &ip](const std::vector<std::string>& args) {
                                  // Children pass their own Destroy through the window's binding
                                  // tag too.
                                  if (args.at(0) != d->dialog.path()) return std::string();
                                  for (const std::string& name : d->commands)
                                    ip.delete_command(name);
                                  // Each of the four Tcl variables is unset. -nocomplain keeps one
                                  // that is already gone from raising an error.
                                  for (const tk::Var* var :
                                       {static_cast<const tk::Var*>(&d->fg_var),
                                        static_cast<const tk::Var*>(&d->rp_var),
                                        static_cast<const tk::Var*>(&d->regex_var),
                                        static_cast<const tk::Var*>(&d->case_var)})
                                    ip.call({"unset", "-nocomplain", var->name()});
                                  return std::string();
                                },
                                {"%W"}));
}

}  // namespace

}  // namespace find

void FindPart::_open_find_replace_dialog(bool) {
  // While another operation is running, the dialog neither opens nor comes forward.
  if (!window()._ensure_no_active_operation("Find and Replace")) return;
  tk::Interp& ip = *tk_;
  if (_find_replace_dialog.exists()) {
    // One dialog at a time: the open one comes forward with the focus in its Find entry.
    ip.call({"wm", "deiconify", _find_replace_dialog.path()});
    ip.call({"raise", _find_replace_dialog.path()});
    ip.call({"focus", _find_replace_dialog.path() + ".find_entry"});
    return;
  }

  // _find_replace_dialog keeps only the window. The dialog object itself lives through the
  // shared_ptr that release_with_window's binding captures.
  auto d = std::make_shared<find::FindReplaceDialog>(window());
  d->dialog = tk::make(ip, "toplevel", ip.child_path(".", "find_replace"));
  _find_replace_dialog = d->dialog;
  const std::string& top = d->dialog.path();
  ip.call({"wm", "title", top, "Find and Replace"});
  ip.call({"wm", "transient", top, "."});
  ip.call({"wm", "resizable", top, 0, 0});
  // The grab keeps input on the dialog while it is open.
  ip.call({"grab", "set", top});
  find::release_with_window(d);
  // The keys are bound to the toplevel's path, and in Tk every child carries that path among its
  // binding tags. The undo and redo keys therefore work inside the entries too.
  find::bind_keys(d);

  // The variables are created before build_widgets reads their names. The Destroy binding reads
  // them only when the window goes, so binding it earlier is fine.
  d->fg_var = tk::StringVar(ip, "");
  d->rp_var = tk::StringVar(ip, "");
  d->regex_var = tk::BooleanVar(ip, false);
  d->case_var = tk::BooleanVar(ip, false);
  find::build_widgets(d);
  find::build_buttons(d);
  // Return runs Next and Shift+Return runs Prev. Their "break" ends handling of the key at this
  // binding tag.
  find::bind_key(d, "<Return>", &find::FindReplaceDialog::_find_next);
  find::bind_key(d, "<Shift-Return>", &find::FindReplaceDialog::_find_prev);
  ip.call({"focus", d->find_entry.path()});
}
