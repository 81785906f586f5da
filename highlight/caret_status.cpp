// The caret and syntax segments of the status bar for one editor: the insert mark's line and
// column, and "Syntax OK" or the error of a line that the last validation marked.
#include <algorithm>
#include <cstdlib>

#include "highlight/syntax_message.hpp"
#include "velda/velda_ide_bootstrap.hpp"

namespace {

// The line of a Tk index ("12.4" -> 12).
long line_of(const std::string& index) {
  // strtol stops at the dot and yields 0 when the index has no leading digits.
  return std::strtol(index.c_str(), nullptr, 10);
}

}  // namespace

void HighlightPart::_update_caret_position(const tk::Widget& text_widget) {
  if (!text_widget.exists()) {
    window().status_syntax_var.set("Syntax OK");
    window().status_caret_var.set("Ln 1, Col 0");
    return;
  }
  try {
    std::string insert = text_widget.call({"index", "insert"});
    std::string line = "1", column = "0";
    // An index without a dot keeps the "1" and "0" defaults; a non-numeric part makes stol throw,
    // which lands in the generic handler below.
    if (size_t dot = insert.find('.'); dot != std::string::npos) {
      line = std::to_string(std::stol(insert.substr(0, dot)));
      column = std::to_string(std::stol(insert.substr(dot + 1)));
    }
    long caret_line = std::stol(line);

    // Every line that an ERROR range touches, in text order.
    std::vector<long> error_lines;
    std::optional<std::vector<tk::Obj>> bounds =
        tk::list_elements(text_widget.call_obj({"tag", "ranges", "ERROR"}));
    // Raised as a TclError so it falls to the same defaults as a missing widget.
    if (!bounds) throw tk::TclError("ERROR ranges are not a list");
    for (size_t i = 0; i + 1 < bounds->size(); i += 2)
      for (long l = line_of((*bounds)[i].str()); l <= line_of((*bounds)[i + 1].str()); ++l)
        error_lines.push_back(l);

    std::optional<std::string> stored;
    if (auto it = _last_syntax_error_by_widget.find(text_widget.path());
        it != _last_syntax_error_by_widget.end())
      stored = it->second;

    std::optional<std::string> syntax_text;
    if (!error_lines.empty()) {
      bool on_caret =
          std::find(error_lines.begin(), error_lines.end(), caret_line) != error_lines.end();
      long shown = on_caret ? caret_line : error_lines.front();
      // The stored message is used only when it names the shown line; otherwise a generic message
      // is built.
      if (stored && !stored->empty() && highlight::names_line(*stored, shown))
        syntax_text = highlight::strip_hint(stored);
      else
        syntax_text = "Syntax Error on line " + std::to_string(shown);
    }

    window().status_caret_var.set("Ln " + line + ", Col " + column);
    window()._refresh_status_context();
    window().status_syntax_var.set(syntax_text && !syntax_text->empty() ? *syntax_text
                                                                        : "Syntax OK");
  } catch (const tk::TclError&) {
    window().status_syntax_var.set("Syntax OK");
    window().status_caret_var.set("Ln 1, Col 0");
  } catch (const std::exception& e) {
    window().status_syntax_var.set("Status error");
    window().status_caret_var.set("Ln ?, Col ?");
    window().status_var.set(std::string("Error updating status: ") + e.what());
  }
}
