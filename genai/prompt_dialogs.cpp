// The two modal prompt dialogs the window offers its callers: a multi-line text, and a
// multi-line text with a list of attached image files. Both block in a nested event loop
// until the dialog is destroyed; closing the window counts as Cancel.
#include <algorithm>
#include <memory>

#include "base/carry_on.hpp"
#include "base/log.hpp"
#include "base/text.hpp"
#include "editors/scrolled_text.hpp"
#include "shell/tk_dialogs.hpp"
#include "velda/velda_ide_bootstrap.hpp"

namespace {

// Glob patterns for the "Image files" filter of the attach dialog. They are one space-separated
// string, so Tk takes them as a single pattern list inside that filter entry.
constexpr const char* kImageTypes = "*.png *.jpg *.jpeg *.webp *.bmp *.gif *.tif *.tiff";

// What both dialogs share: the window, its content frame, the prompt label, the text area,
// the OK/Cancel row and the keys. Commands it registers are released with it.
struct PromptDialog {
  // The interpreter that every call of the dialog goes through, held by reference, so the dialog
  // must not outlive it.
  tk::Interp& ip;
  // The toplevel, which stays empty until build_top sets it. The exists() checks in close and the
  // destructor cover both the unbuilt case and the already-destroyed case.
  tk::Widget dlg;
  tk::Widget frm;
  tk::Widget txt;
  // Names of the Tcl commands and bindings made for this dialog. The callbacks behind them capture
  // the dialog by reference, so they are deleted together with it.
  std::vector<std::string> commands;

  explicit PromptDialog(tk::Interp& interp) : ip(interp) {}
  PromptDialog(const PromptDialog&) = delete;
  PromptDialog& operator=(const PromptDialog&) = delete;
  // The window is destroyed first, for the case where an exception ends a dialog before its wait
  // is over; after that the commands are released. A Tcl failure here is logged instead of thrown,
  // because this is a destructor.
  ~PromptDialog() {
    if (dlg.exists()) {
      try {
        ip.call({"destroy", dlg.path()});
      } catch (const tk::TclError& failure) {
        base::log_passed_over(base::log::WINDOW_CHANNEL, failure);
      }
    }
    for (const auto& name : commands) ip.delete_command(name);
  }

  // Registers fn and records its name for release, then returns the name for use as a -command
  // option.
  std::string command(tk::Callback fn, const char* hint) {
    commands.push_back(ip.command(std::move(fn), hint));
    return commands.back();
  }

  // Destroying the toplevel ends the tkwait in run_dialog. The exists() check makes a second call
  // harmless, for example Escape after OK.
  void close() {
    if (dlg.exists()) ip.call({"destroy", dlg.path()});
  }

  // The text area's whole text with trailing white space removed.
  std::string text() const { return base::rstrip(txt.call({"get", "1.0", "end"})); }
};

// Steps shared by both dialogs up to the text area (rows 0 and 1 of the content frame).
void build_top(VUZOVU& w, PromptDialog& d, const std::string& title, const std::string& prompt,
               const std::string& initial_text, int text_lines) {
  tk::Interp& ip = d.ip;
  // The dialog's toplevel is a child of the main window ".".
  d.dlg = tk::make(ip, "toplevel", ip.child_path(".", "prompt_dialog"));
  ip.call({"wm", "title", d.dlg.path(), title});
  // Transient to the main window and holding the grab, the dialog is modal: the application's
  // other windows get no pointer or key events while it is up.
  ip.call({"wm", "transient", d.dlg.path(), "."});
  ip.call({"grab", "set", d.dlg.path()});
  ip.call({"wm", "resizable", d.dlg.path(), 1, 1});
  try {
    // Pending geometry is computed first, so winfo reports the main window's real position. The
    // dialog then sits 40 px right of and below it: a root at (100, 200) gives "+140+240". Any
    // failure here costs only this placement.
    ip.call({"update", "idletasks"});
    const long x = std::stol(ip.call({"winfo", "rootx", "."})) + 40;
    const long y = std::stol(ip.call({"winfo", "rooty", "."})) + 40;
    ip.call({"wm", "geometry", d.dlg.path(), "+" + std::to_string(x) + "+" + std::to_string(y)});
  } catch (const std::exception&) {
    // The window manager's placement stays.
  }

  // Only cell 0,0 of the toplevel and row 1 of the frame (the text area) have weight. When the
  // dialog is resized, the text takes all the extra space, and the label and button row keep their
  // size.
  d.frm = tk::make(ip, "ttk::frame", d.dlg.path() + ".frm", {"-padding", 8});
  ip.call({"grid", d.frm.path(), "-row", 0, "-column", 0, "-sticky", "nsew"});
  ip.call({"grid", "columnconfigure", d.dlg.path(), 0, "-weight", 1});
  ip.call({"grid", "rowconfigure", d.dlg.path(), 0, "-weight", 1});
  ip.call({"grid", "columnconfigure", d.frm.path(), 0, "-weight", 1});
  ip.call({"grid", "rowconfigure", d.frm.path(), 1, "-weight", 1});

  tk::Widget label = tk::make(ip, "ttk::label", d.frm.path() + ".prompt",
                              {"-text", prompt, "-anchor", "w", "-style", "TLabel"});
  // The pair {0 6} puts a 6 px gap below the label and none above it.
  ip.call({"grid", label.path(), "-row", 0, "-column", 0, "-sticky", "ew", "-pady", tk::Obj{0, 6}});

  // The text is 100 characters wide and text_lines lines high, in the editor's font family and
  // current size.
  d.txt =
      editors::make_scrolled_text(ip, d.frm.path(),
                                  {"-wrap", "word", "-width", 100, "-height", text_lines, "-font",
                                   tk::Obj{w.editor_font_family, w.current_font_size}});
  w._replace_scrolled_text_vbar(d.txt);
  // A scrollbar packed inside the text would otherwise size the text to itself.
  ip.call({"pack", "propagate", d.txt.path(), 0});
  // The frame that holds the text and its scrollbar is gridded, not the text itself.
  ip.call(
      {"grid", editors::scrolled_frame(d.txt).path(), "-row", 1, "-column", 0, "-sticky", "nsew"});
  if (!initial_text.empty()) d.txt.call({"insert", "1.0", initial_text});
  // The text gets the focus, so typing starts in it without a click.
  ip.call({"focus", d.txt.path()});
}

// The OK/Cancel row at `row` with its top gap, the keys, then the wait until the dialog is
// gone. The handlers return nothing, so the keys go on to the widget's own bindings.
void run_dialog(PromptDialog& d, int row, int gap, const tk::Callback& on_ok,
                const tk::Callback& on_cancel) {
  tk::Interp& ip = d.ip;
  // The button row sticks to the east edge, so it stays right-aligned. Its -pady {gap 0} puts
  // `gap` pixels above it only.
  tk::Widget btns = tk::make(ip, "ttk::frame", d.frm.path() + ".btns");
  ip.call(
      {"grid", btns.path(), "-row", row, "-column", 0, "-sticky", "e", "-pady", tk::Obj{gap, 0}});
  tk::make(ip, "ttk::button", btns.path() + ".ok",
           {"-text", "OK", "-command", d.command(on_ok, "prompt_ok")});
  ip.call({"grid", btns.path() + ".ok", "-row", 0, "-column", 0});
  tk::make(ip, "ttk::button", btns.path() + ".cancel",
           {"-text", "Cancel", "-command", d.command(on_cancel, "prompt_cancel")});
  ip.call({"grid", btns.path() + ".cancel", "-row", 0, "-column", 1, "-padx", tk::Obj{6, 0}});

  // Bindings on the toplevel also fire while the focus is in the text, because Tk lists the
  // toplevel among each child's bindtags. The names go into `commands` so they are released with
  // the dialog.
  d.commands.push_back(ip.bind(d.dlg.path(), "<Escape>", on_cancel));
  // Control-Return is used because a plain Return must still insert a newline in the text.
  d.commands.push_back(ip.bind(d.dlg.path(), "<Control-Return>", on_ok));
  try {
    d.commands.push_back(ip.bind(d.dlg.path(), "<Command-Return>", on_ok));
  } catch (const tk::TclError&) {
    // No Command modifier on this windowing system.
  }
  // The handlers run inside this call, while the nested loop waits. That is why they can hold the
  // dialog by reference. The call returns once close() or the window manager has destroyed the
  // toplevel.
  shell::tk_dialog(ip, {"tkwait", "window", d.dlg.path()});
}

}  // namespace

std::optional<std::string> GenaiPart::_ask_multiline(const std::string& title,
                                                     const std::string& prompt,
                                                     const std::string& initial_text) {
  // The dialog lives in this frame. The callbacks below capture it by reference, which holds only
  // because they run inside run_dialog and are deleted with d.
  PromptDialog d(*tk_);
  build_top(window(), d, title, prompt, initial_text, 20);

  // A shared result, so the callbacks registered with Tcl and this function see the same value. It
  // starts empty, so closing the window returns nullopt.
  auto result = std::make_shared<std::optional<std::string>>();
  auto on_ok = [&d, result](const std::vector<std::string>&) {
    *result = d.text();
    d.close();
    return std::string();
  };
  auto on_cancel = [&d, result](const std::vector<std::string>&) {
    result->reset();
    d.close();
    return std::string();
  };
  // Buttons go in row 2, 8 px below the text.
  run_dialog(d, 2, 8, on_ok, on_cancel);
  return *result;
}

std::optional<PromptInput> GenaiPart::_ask_prompt_with_images(const std::string& title,
                                                              const std::string& prompt,
                                                              const std::string& initial_text) {
  tk::Interp& ip = *tk_;
  PromptDialog d(ip);
  // The text area gets 16 lines instead of 20, leaving room for the attachment rows.
  build_top(window(), d, title, prompt, initial_text, 16);

  tk::Widget heading = tk::make(ip, "ttk::label", d.frm.path() + ".attached",
                                {"-text", "Attached images:", "-anchor", "w", "-style", "TLabel"});
  ip.call(
      {"grid", heading.path(), "-row", 2, "-column", 0, "-sticky", "ew", "-pady", tk::Obj{8, 4}});
  tk::Widget attachments = tk::make(ip, "ttk::frame", d.frm.path() + ".attachments");
  ip.call({"grid", attachments.path(), "-row", 3, "-column", 0, "-sticky", "ew"});
  // Only column 0 stretches, so the list takes the width and the scrollbar in column 1 stays
  // narrow.
  ip.call({"grid", "columnconfigure", attachments.path(), 0, "-weight", 1});
  tk::Widget file_list =
      tk::make(ip, "listbox", attachments.path() + ".files", {"-height", 4, "-exportselection", 0});
  ip.call({"grid", file_list.path(), "-row", 0, "-column", 0, "-sticky", "ew"});
  tk::Widget list_bar =
      tk::make(ip, "ttk::scrollbar", attachments.path() + ".vbar",
               {"-orient", "vertical", "-command", tk::Obj{file_list.path(), "yview"}});
  // Scrollbar and list are linked both ways: the scrollbar scrolls the list, and the list moves
  // the scrollbar when it scrolls.
  file_list.configure({"-yscrollcommand", tk::Obj{list_bar.path(), "set"}});
  ip.call({"grid", list_bar.path(), "-row", 0, "-column", 1, "-sticky", "ns"});

  // selected_paths holds the attached paths in list order, so list row i is selected_paths[i].
  // last_popup_index is the row hit by the last right-click, if any. value is what the dialog
  // returns.
  struct State {
    std::vector<std::string> selected_paths;
    std::optional<int> last_popup_index;
    std::optional<PromptInput> value;
  };
  auto st = std::make_shared<State>();

  // Rebuilds every row from selected_paths, which keeps rows and vector indices equal as
  // remove_selected expects. A failure is logged and leaves the list as it was.
  auto refresh_list = [file_list, st] {
    try {
      file_list.call({"delete", 0, "end"});
      for (const auto& p : st->selected_paths) file_list.call({"insert", "end", p});
    } catch (const base::Error& failure) {
      base::log_passed_over(base::log::WINDOW_CHANNEL, failure);
    }
  };
  // The open dialog returns a Tcl list of the chosen paths. Cancel gives an empty list, and so
  // does a failing dialog through the catch below.
  auto add_images = [&ip, st, refresh_list](const std::vector<std::string>&) {
    std::vector<std::string> chosen;
    try {
      const std::string list = shell::tk_dialog(
          ip, {"tk_getOpenFile", "-multiple", 1, "-title", "Attach images", "-filetypes",
               tk::Obj{tk::Obj{"Image files", kImageTypes}, tk::Obj{"All files", "*.*"}}});
      chosen = tk::list_items(list);
    } catch (const base::Error&) {
      chosen.clear();  // a failing file dialog counts as no choice
    }
    if (chosen.empty()) return std::string();
    for (const auto& p : chosen) {
      // Empty entries and paths already attached are skipped, so attaching a,b and then b,c leaves
      // [a, b, c].
      if (p.empty()) continue;
      if (std::find(st->selected_paths.begin(), st->selected_paths.end(), p) !=
          st->selected_paths.end())
        continue;
      st->selected_paths.push_back(p);
    }
    refresh_list();
    return std::string();
  };
  // A row selected in the list wins over the right-clicked row. With neither, nothing is removed.
  auto remove_selected = [file_list, st, refresh_list](const std::vector<std::string>&) {
    try {
      std::optional<int> index = st->last_popup_index;
      const std::vector<std::string> selection =
          tk::list_items(file_list.call_obj({"curselection"}));
      if (!selection.empty()) index = std::stoi(selection.front());
      if (!index) return std::string();
      // An index outside the list, such as 3 with three paths, removes nothing, but the list is
      // still redrawn.
      if (*index >= 0 && *index < static_cast<int>(st->selected_paths.size()))
        st->selected_paths.erase(st->selected_paths.begin() + *index);
      // The popup row is used once, so a later Remove cannot act on a row from an old click.
      st->last_popup_index.reset();
      refresh_list();
    } catch (const std::exception& failure) {
      base::log_passed_over(base::log::WINDOW_CHANNEL, failure);
    }
    return std::string();
  };
  auto clear_all = [st, refresh_list](const std::vector<std::string>&) {
    st->selected_paths.clear();
    st->last_popup_index.reset();
    refresh_list();
    return std::string();
  };

  // The menu is a child of the dialog, so it goes when the dialog is destroyed. Its commands are
  // registered through d.command and are released with the dialog.
  tk::Widget ctx = tk::make(ip, "menu", d.dlg.path() + ".ctx", {"-tearoff", 0});
  ctx.call({"add", "command", "-label", "Attach Images...", "-command",
            d.command(add_images, "prompt_attach")});
  ctx.call({"add", "command", "-label", "Remove Selected", "-command",
            d.command(remove_selected, "prompt_remove")});
  ctx.call({"add", "separator"});
  ctx.call(
      {"add", "command", "-label", "Clear All", "-command", d.command(clear_all, "prompt_clear")});

  // f holds %y (for nearest), then %X and %Y (screen coordinates for tk_popup). With fewer than
  // three values the click is ignored.
  auto popup_ctx = [file_list, ctx, st](const std::vector<std::string>& f) {
    if (f.size() < 3) return std::string();
    tk::Interp& tip = file_list.interp();
    try {
      const int rows = std::stoi(file_list.call({"size"}));
      // The earlier selection and popup row are cleared first, so the menu reflects only this
      // click.
      st->last_popup_index.reset();
      file_list.call({"selection", "clear", 0, "end"});
      if (rows > 0) {
        // nearest gives the visible row closest to y. A click below the last row therefore still
        // picks the last row.
        const int row = std::stoi(file_list.call({"nearest", std::stoi(f[0])}));
        if (row >= 0 && row < rows) {
          file_list.call({"selection", "set", row});
          file_list.call({"activate", row});
          st->last_popup_index = row;
        }
      }
      try {
        // Remove Selected is enabled only when this click hit a row, and Clear All only when
        // something is attached. Entries are found by their labels.
        ctx.call({"entryconfigure", "Remove Selected", "-state",
                  st->last_popup_index ? "normal" : "disabled"});
        ctx.call({"entryconfigure", "Clear All", "-state",
                  st->selected_paths.empty() ? "disabled" : "normal"});
      } catch (const base::Error& failure) {
        base::log_passed_over(base::log::WINDOW_CHANNEL, failure);
      }
      tip.call({"tk_popup", ctx.path(), f[1], f[2]});
    } catch (...) {
      try {
        tip.call({"grab", "release", ctx.path()});
      } catch (const base::Error& failure) {
        base::log_passed_over(base::log::WINDOW_CHANNEL, failure);
      }
      throw;
    }
    try {
      tip.call({"grab", "release", ctx.path()});
    } catch (const base::Error& failure) {
      base::log_passed_over(base::log::WINDOW_CHANNEL, failure);
    }
    return std::string();
  };
  // A right-click opens the menu; on macOS a middle click and Control-click open it too.
  std::vector<std::string> popup_keys = {"<Button-3>"};
#ifdef __APPLE__
  popup_keys.insert(popup_keys.end(), {"<Button-2>", "<Control-Button-1>"});
#endif
  // The menu is bound on both the list and its frame, so it also opens over the area around the
  // list.
  for (const auto& target : {file_list.path(), attachments.path()})
    for (const auto& key : popup_keys)
      d.commands.push_back(ip.bind(target, key, popup_ctx, {"%y", "%X", "%Y"}));

  auto on_ok = [&d, st](const std::vector<std::string>&) {
    const std::string text = d.text();
    // Without attachments the payload is text only. Otherwise the text is mapped with the paths in
    // the order they were attached.
    st->value = st->selected_paths.empty() ? PromptInput::from_text(text)
                                           : PromptInput::from_mapping(text, st->selected_paths);
    d.close();
    return std::string();
  };
  auto on_cancel = [&d, st](const std::vector<std::string>&) {
    st->value.reset();
    d.close();
    return std::string();
  };
  // Buttons go in row 4, 10 px below the attachment list.
  run_dialog(d, 4, 10, on_ok, on_cancel);
  // This stays empty unless OK was pressed.
  return st->value;
}
