// Debounced highlighting: each editor change refreshes the caret status at once and re-arms
// the editor's passes, so a pass runs only once the editor has been quiet for its delay.
#include "velda/velda_ide_bootstrap.hpp"

namespace {

constexpr const char* FAST = "fast";
constexpr const char* VALIDATE = "validate";

}  // namespace

void HighlightPart::_on_text_change(const tk::Widget& text_widget, bool is_data) {
  _update_caret_position(text_widget);
  _schedule_highlight(text_widget, is_data);
}

void HighlightPart::_schedule_highlight(const tk::Widget& text_widget, bool is_data) {
  if (_shutting_down) return;
  _cancel_scheduled_highlight(text_widget, FAST);
  _cancel_scheduled_highlight(text_widget, VALIDATE);
  const std::string& editor = text_widget.path();
  if (is_data) {
    _highlight_after_ids[{editor, FAST}] = tk_->after(_highlight_debounce_ms, [this, text_widget] {
      _run_scheduled_highlight(text_widget, true, false);
    });
  }
  _highlight_after_ids[{editor, VALIDATE}] = tk_->after(
      _highlight_validate_idle_ms,
      [this, text_widget, is_data] { _run_scheduled_highlight(text_widget, is_data, true); });
}

void HighlightPart::_cancel_scheduled_highlight(const tk::Widget& text_widget,
                                                const std::string& kind) {
  auto it = _highlight_after_ids.find({text_widget.path(), kind});
  if (it == _highlight_after_ids.end()) return;
  std::string id = std::move(it->second);
  _highlight_after_ids.erase(it);
  if (id.empty()) return;
  try {
    tk_->after_cancel(id);
  } catch (const std::exception&) {
    // A timer that has fired already.
  }
}

void HighlightPart::_cancel_all_scheduled_highlights() {
  for (const auto& [key, id] : _highlight_after_ids) tk_->after_cancel(id);
  _highlight_after_ids.clear();
}

void HighlightPart::_run_scheduled_highlight(const tk::Widget& text_widget, bool is_data,
                                             bool validate) {
  if (_shutting_down) return;
  try {
    if (!text_widget.exists()) return;
  } catch (const std::exception&) {
    return;
  }
  highlight(text_widget, is_data, validate);
  try {
    const tk::Widget& selected =
        window().editor_notebook.call({"index", window().editor_notebook.call({"select"})}) == "0"
            ? window().model_text
            : window().data_text;
    if (selected == text_widget) _update_caret_position(text_widget);
  } catch (const std::exception&) {
    // No selected tab to be had: the status bar stays as it is.
  }
}
