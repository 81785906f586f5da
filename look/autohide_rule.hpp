#pragma once
// When an auto-hiding scrollbar shows: the pure rule under the history list's and the
// prompt's vertical scrollbars, apart from the widgets that carry it out.
#include <optional>
#include <string>

namespace look {

// Whether the view needs a scrollbar, given the fractions of the content at the top and the
// bottom of the view as the widget reports them: yes unless first <= 0 and last >= 1. A value
// that is not a number gives false.
bool scrollbar_needed(const std::string& first, const std::string& last);

// The shown or hidden state of one scrollbar; it starts shown.
class AutohideState {
 public:
  // The visibility to switch to for this view, or none while it stays as it is.
  std::optional<bool> flip_for(const std::string& first, const std::string& last) const {
    bool want = scrollbar_needed(first, last);
    if (want == visible_) return std::nullopt;
    return want;
  }
  // Records a switch once it has been carried out.
  void set_visible(bool visible) { visible_ = visible; }
  bool visible() const { return visible_; }

 private:
  bool visible_ = true;
};

}  // namespace look
