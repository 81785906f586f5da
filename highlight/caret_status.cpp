// The caret and syntax segments of the status bar.
#include "velda/velda_ide_bootstrap.hpp"

void VUZOVU::_update_caret_position(const tk::Widget& text_widget) {
  try {
    if (!text_widget.exists()) {
      status_syntax_var.set("Syntax OK");
      status_caret_var.set("Ln 1, Col 0");
      return;
    }
    std::string index = text_widget.call({"index", "insert"});
    size_t dot = index.find('.');
    status_caret_var.set("Ln " + index.substr(0, dot) + ", Col " + index.substr(dot + 1));
    _refresh_status_context();
    auto it = _last_syntax_error_by_widget.find(text_widget.path());
    bool has_error = it != _last_syntax_error_by_widget.end() && it->second;
    status_syntax_var.set(has_error ? *it->second : "Syntax OK");
  } catch (const tk::TclError&) {
    status_syntax_var.set("Syntax OK");
    status_caret_var.set("Ln 1, Col 0");
  } catch (const std::exception& e) {
    status_syntax_var.set("Status error");
    status_caret_var.set("Ln ?, Col ?");
    status_var.set(std::string("Error updating status: ") + e.what());
  }
}
