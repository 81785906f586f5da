#pragma once
// The highlighting part of the main window: the editors' token and error tags, the debounced
// colouring and validation passes, and the caret and syntax segments of the status bar.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "tk/widget.hpp"
#include "velda/window_core.hpp"

class VUZOVU;
namespace highlight {
struct EditorColours;  // an editor's colours and where its lines came from (highlight/)
}

class HighlightPart : public virtual WindowCore {
 public:
  HighlightPart() = default;
  HighlightPart(const HighlightPart&) = delete;
  HighlightPart& operator=(const HighlightPart&) = delete;

  // The whole window this part belongs to, for what the other areas hold.
  VUZOVU& window();
  const VUZOVU& window() const;
  // --- Highlight: shared state created by the constructor ---
  int _highlight_debounce_ms = 150;
  int _highlight_validate_idle_ms = 800;
  // (editor path, "fast" or "validate") -> the Tk timer of that pending pass.
  std::map<std::pair<std::string, std::string>, std::string> _highlight_after_ids;
  std::map<std::string, std::optional<std::string>> _last_syntax_error_by_widget;
  std::optional<std::string> _last_syntax_error;

  // --- Highlight: tags, passes, caret status ---
  void _setup_tag_configs();
  void highlight(const tk::Widget& text_widget, bool is_data = false, bool validate = true);
  std::string _index_from_pos(const std::string& text, long pos);
  void _on_text_change(const tk::Widget& text_widget, bool is_data = false);
  void _schedule_highlight(const tk::Widget& text_widget, bool is_data);
  void _cancel_scheduled_highlight(const tk::Widget& text_widget, const std::string& kind);
  // Cancels every pending pass (the window is closing).
  void _cancel_all_scheduled_highlights();
  void _run_scheduled_highlight(const tk::Widget& text_widget, bool is_data, bool validate);
  void _update_caret_position(const tk::Widget& text_widget);
  // editor path -> the colours it carries and where its lines came from since
  std::map<std::string, std::shared_ptr<highlight::EditorColours>> _highlight_colours;

 protected:
  ~HighlightPart() = default;
};
