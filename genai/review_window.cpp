// "Review Ask Changes": the pending Ask revision as line diffs, one tab per revised file.
// At most one exists; Close and the window manager's close only withdraw it.
#include "base/carry_on.hpp"
#include "base/log.hpp"
#include "base/long_text.hpp"
#include "base/text.hpp"
#include "velda/velda_ide_bootstrap.hpp"

// Commands are registered only once, so later rebuilds reuse the same names.
void GenaiPart::_build_genai_review_window() {
  tk::Interp& ip = *tk_;
  tk::Widget window = tk::make(ip, "toplevel", ip.child_path(".", "review"));
  // A window that fails while it is built is taken down again, so no half-built one stays
  // beside the next.
  try {
    ip.call({"wm", "title", window.path(), "Review Ask Changes"});
    ip.call({"wm", "geometry", window.path(), "980x700"});
    ip.call({"wm", "transient", window.path(), "."});
    ip.call({"grid", "rowconfigure", window.path(), 0, "-weight", 1});
    ip.call({"grid", "columnconfigure", window.path(), 0, "-weight", 1});
    tk::Widget notebook = tk::make(ip, "ttk::notebook", window.path() + ".notebook");
    ip.call({"grid", notebook.path(), "-row", 0, "-column", 0, "-sticky", "nsew", "-padx", 10,
             "-pady", tk::Obj{10, 8}});
    tk::Widget footer = tk::make(ip, "ttk::frame", window.path() + ".footer");
    ip.call({"grid", footer.path(), "-row", 1, "-column", 0, "-sticky", "ew", "-padx", 10, "-pady",
             tk::Obj{0, 10}});
    ip.call({"grid", "columnconfigure", footer.path(), 0, "-weight", 1});
    // Close hides the window without destroying it, so the next preview can bring it back with
    // deiconify.
    if (_review_withdraw_command.empty())
      _review_withdraw_command = ip.command(
          [this](const std::vector<std::string>&) {
            if (_genai_diff_preview_window.exists())
              tk_->call({"wm", "withdraw", _genai_diff_preview_window.path()});
            return std::string();
          },
          "review_close");
    if (_review_apply_command.empty())
      _review_apply_command = ip.command(
          [this](const std::vector<std::string>&) {
            _apply_pending_genai_revisions();
            return std::string();
          },
          "review_apply");
    tk::make(ip, "ttk::button", footer.path() + ".close",
             {"-text", "Close", "-command", _review_withdraw_command});
    ip.call({"grid", footer.path() + ".close", "-row", 0, "-column", 1});
    tk::make(ip, "ttk::button", footer.path() + ".apply",
             {"-text", "Apply revisions", "-command", _review_apply_command});
    ip.call({"grid", footer.path() + ".apply", "-row", 0, "-column", 2, "-padx", tk::Obj{6, 0}});
    // The window manager's close goes through the same withdraw.
    ip.call({"wm", "protocol", window.path(), "WM_DELETE_WINDOW", _review_withdraw_command});
    // The members are set only after every step has succeeded. A failure therefore never leaves
    // them pointing at a partly built window.
    _genai_diff_preview_window = window;
    _genai_diff_preview_notebook = notebook;
    _genai_diff_preview_texts.clear();
  } catch (...) {
    // A failure while destroying is passed to carry_on with the window channel, and the original
    // error is rethrown.
    base::carry_on(base::log::WINDOW_CHANNEL, [&] { ip.call({"destroy", window.path()}); });
    throw;
  }
}

void GenaiPart::_show_pending_genai_diff_preview() {
  if (!_genai_pending_revisions) return;
  // A copy of the record, so the tabs are built from one fixed revision.
  const genai_area::PendingRevision record = *_genai_pending_revisions;
  try {
    // The window is rebuilt if it was never made or has been destroyed.
    if (!_genai_diff_preview_window || !_genai_diff_preview_window.exists())
      _build_genai_review_window();
    const tk::Widget review = _genai_diff_preview_window;
    const tk::Widget notebook = _genai_diff_preview_notebook;
    if (!review || !notebook) return;
    // An earlier review's pages go whole (their diff views with them), not only their tabs.
    for (const auto& tab : tk::list_items(notebook.call_obj({"tabs"}))) tk_->call({"destroy", tab});
    _genai_diff_preview_texts.clear();

    struct Tab {
      const char* label;
      const char* key;
      std::string before, after;
    };
    std::vector<Tab> tabs;
    const std::string revised_model = record.revised_model;
    const std::string revised_data = record.revised_data;
    // Only a non-empty revision gets a tab: with only the data revised there is a single "Data"
    // tab.
    if (!revised_model.empty())
      tabs.push_back({"Model", "model", record.current_model, revised_model});
    if (!revised_data.empty()) tabs.push_back({"Data", "data", record.current_data, revised_data});
    for (const auto& tab : tabs) {
      tk::Widget page =
          tk::make(*tk_, "ttk::frame", tk_->child_path(notebook.path(), tab.key), {"-padding", 0});
      tk::Widget view = window()._create_diff_preview_text(page);
      window()._populate_diff_preview_text(view, tab.before, tab.after);
      notebook.call({"add", page.path(), "-text", tab.label});
      _genai_diff_preview_texts[tab.key] = view;
    }
    // The show, raise and focus steps run through carry_on on the window channel.
    base::carry_on(base::log::WINDOW_CHANNEL, [&] {
      tk_->call({"wm", "deiconify", review.path()});
      tk_->call({"raise", review.path()});
      tk_->call({"focus", "-force", review.path()});
    });
  } catch (const std::exception& e) {
    // The review stays as far as it was built; the pending revision is untouched.
    base::log::get("velda.velda_ide_bootstrap").debug("review window: " + base::describe(e));
  }
}
