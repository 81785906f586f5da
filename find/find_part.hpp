#pragma once
// The find part of the main window: the Find and Replace dialog and the copy of each editor's
// text that the searches read.
#include <map>
#include <memory>
#include <string>

#include "tk/widget.hpp"
#include "velda/window_core.hpp"

class VUZOVU;
namespace find {
class TextMirror;  // an editor's text kept for the searches (find/text_mirror.hpp)
}

class FindPart : public virtual WindowCore {
 public:
  FindPart() = default;
  FindPart(const FindPart&) = delete;
  FindPart& operator=(const FindPart&) = delete;

  // The whole window this part belongs to, for what the other areas hold.
  VUZOVU& window();
  const VUZOVU& window() const;

  // --- Find and replace ---
  void _open_find_replace_dialog(bool replace = false);
  tk::Widget _find_replace_dialog;  // the open dialog's window (Ctrl+F brings it forward)
  // editor path -> a copy of its text that its edit reports keep current, for the searches
  std::map<std::string, std::shared_ptr<find::TextMirror>> _text_mirrors;

 protected:
  ~FindPart() = default;
};
