// The read-only output panel: building it, appending to a session, showing a session.
#include <utility>

#include "base/carry_on.hpp"
#include "base/log.hpp"
#include "base/long_text.hpp"
#include "editors/scrolled_text.hpp"
#include "velda/velda_ide_bootstrap.hpp"

namespace {

// The stored text of a session; a value of another kind (from a hand-edited file) as text.
std::string stored_text(const sessions::OutputHistory& history, const std::string& id) {
  const Json* text = history.value(id, sessions::HistoryTable::output);
  if (!text) return "";
  return text->is_string() ? text->get<std::string>() : base::str(*text);
}

// Characters on the panel's last line, which an append continues.
std::size_t panel_column(const tk::Widget& panel) {
  const std::string index = panel.call({"index", "end-1c"});
  return std::stoul(index.substr(index.find('.') + 1));
}

}  // namespace

void SessionsPart::_setup_output(const tk::Widget& parent) {
  tk::Interp& ip = *tk_;
  output_frame =
      tk::make(ip, "ttk::frame", parent.path() + ".output", {"-relief", "flat", "-borderwidth", 0});
  tk::Widget container = tk::make(ip, "ttk::frame", output_frame.path() + ".container");
  ip.call({"pack", container.path(), "-fill", "both", "-expand", 1, "-padx", 5, "-pady", 5});
  ip.call({"grid", "rowconfigure", container.path(), 0, "-weight", 1});
  ip.call({"grid", "columnconfigure", container.path(), 0, "-weight", 1});
  tk::Widget left = tk::make(ip, "ttk::frame", container.path() + ".left");
  ip.call({"grid", left.path(), "-row", 0, "-column", 0, "-sticky", "nsew"});

  output_text = editors::make_scrolled_text(
      ip, left.path(),
      {"-wrap", "word", "-height", 12, "-font",
       tk::list({window().editor_font_family, window().current_font_size - 1}), "-state",
       "disabled", "-bg", "#f8f9fa", "-fg", "#212529", "-relief", "flat", "-bd", 0});
  tk::Widget scrolled = editors::scrolled_frame(output_text);
  output_writer = tk::Widget(ip, scrolled.path() + ".writer");
  output_text.call({"peer", "create", output_writer.path(), "-state", "normal"});
  window()._replace_scrolled_text_vbar(output_text);
  ip.call({"pack", scrolled.path(), "-fill", "both", "-expand", 1});
  parent.call({"add", output_frame.path(), "-minsize", 150});
}

void SessionsPart::_write_output_panel(const std::string& text, bool replace) {
  const tk::Widget& panel = output_writer.exists() ? output_writer : output_text;
  // Very long lines are broken for display only (the session keeps its text): Tk lays out a
  // wrapped line in time quadratic in its length.
  std::size_t column = 0;
  if (!replace && text.size() > 0) column = panel_column(panel);
  const std::string shown = base::fold_long_lines(text, column);
  if (!output_writer.exists()) {
    output_text.configure({"-state", "normal"});
    if (replace) output_text.call({"delete", "1.0", "end"});
    output_text.call({"insert", "end", shown});
    output_text.call({"see", "end"});
    output_text.configure({"-state", "disabled"});
    return;
  }
  // Scheduled before the insert, so the scroll runs ahead of the panel's own redraw.
  if (!_output_scroll_after_id || !tk_->timer_pending(*_output_scroll_after_id))
    _output_scroll_after_id = tk_->after_idle([this] {
      _output_scroll_after_id.reset();
      // Not once the window is gone (a history taken in by the close, say).
      if (!_destroyed && output_text.exists()) output_text.call({"see", "end"});
    });
  if (replace) output_writer.call({"delete", "1.0", "end"});
  output_writer.call({"insert", "end", shown});
}

void SessionsPart::_append_output(const std::string& text,
                                  const std::optional<std::string>& session_id) {
  _complete_session_load();  // the current session may be one the file names
  std::optional<std::string> target = session_id;
  if (!target || target->empty()) target = _current_output_session_id;
  if (target && !target->empty()) {
    // A value of another kind (from a hand-edited file) goes on as its text form.
    std::string before;
    if (const Json* stored = _output_history().value(*target, sessions::HistoryTable::output);
        stored && !stored->is_string())
      before = base::str(*stored);
    Json& slot = _output_history().change(*target, sessions::HistoryTable::output);
    if (slot.is_string())
      slot.get_ref<std::string&>() += text;
    else
      slot = before + text;
    if (target == _viewing_output_session_id && output_text.exists()) {
      try {
        _write_output_panel(text, false);
      } catch (const tk::TclError& failure) {
        base::log_passed_over(base::log::WINDOW_CHANNEL, failure);
      }
    }
  }
  _schedule_session_save();
}

void SessionsPart::_show_output_session(const std::string& session_id) {
  std::string content = stored_text(_output_history(), session_id);
  if (output_text.exists()) _write_output_panel(content, true);
  _viewing_output_session_id = session_id;
  if (!_current_output_session_id || _current_output_session_id->empty())
    _current_output_session_id = session_id;
  // One rewrite for the output that usually follows at once (a solve's or a request's first
  // lines), on the session file's own timer.
  _schedule_session_save();
}
