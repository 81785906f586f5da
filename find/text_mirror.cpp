#include "find/text_mirror.hpp"

#include <limits>
#include <string>
#include <utility>

#include "tk/obj.hpp"

namespace find {

void TextMirror::edit(long first, long old_lines, long new_lines) {
  origins_.edit(first, old_lines, new_lines);
  current_ = false;
  touched(new_lines > 0 ? static_cast<size_t>(new_lines) : 0);
}

void TextMirror::lose_track() {
  origins_.lose_track();
  current_ = false;
  touched(std::numeric_limits<size_t>::max());
}

void TextMirror::follow(const tk::Widget& editor) {
  followed_ = editor;
}

void TextMirror::touched(size_t lines) {
  unread_lines_ = lines > std::numeric_limits<size_t>::max() - unread_lines_
                      ? std::numeric_limits<size_t>::max()
                      : unread_lines_ + lines;
  if (followed_.empty() || catch_up_armed_ || unread_lines_ < CATCH_UP_LINES) return;
  std::weak_ptr<TextMirror> self = weak_from_this();
  if (self.expired()) return;  // not shared: nothing could own the idle read
  catch_up_armed_ = true;
  followed_.interp().after_idle([self] {
    std::shared_ptr<TextMirror> mirror = self.lock();
    if (!mirror) return;
    mirror->catch_up_armed_ = false;
    try {
      if (mirror->followed_.exists()) mirror->refresh(mirror->followed_);
    } catch (const std::exception&) {
      // The widget went between the check and the read (the window is closing): the copy
      // stays out of date, and a later search reads the text itself.
    }
  });
}

void TextMirror::assign(Text text) {
  text.push_back(u'\n');
  set_text(std::move(text));
}

void TextMirror::set_text(Text with_final_break) {
  text_ = std::move(with_final_break);
  if (text_.empty() || text_.back() != u'\n') text_.push_back(u'\n');
  starts_.assign(1, 0);
  for (size_t i = 0; i < text_.size(); ++i)
    if (text_[i] == u'\n') starts_.push_back(i + 1);
  lines_ = LineStarts(std::vector<size_t>(starts_.begin(), starts_.end() - 1), text_.size() - 1);
  origins_.reset(starts_.size());
  current_ = true;
  unread_lines_ = 0;
}

void TextMirror::refresh(const tk::Widget& editor) {
  if (current_) return;
  const size_t n = static_cast<size_t>(std::stol(editor.call({"index", "end"})));
  if (!origins_.tracked() || origins_.lines() != n) {
    set_text(tk::to_utf16(editor.call_obj({"get", "1.0", "end"})));
    return;
  }
  // Built in the buffers of the copy before last: fresh pages for a large text cost more
  // than the copy itself.
  Text out = std::move(spare_text_);
  out.clear();
  out.reserve(text_.size() + 256);
  std::vector<size_t> starts = std::move(spare_starts_);
  starts.clear();
  starts.reserve(n);
  for (size_t l = 0; l < n;) {
    long from = origins_.origin(l);
    if (from >= 0 && static_cast<size_t>(from) < starts_.size()) {
      size_t begin = starts_[from];
      size_t end =
          static_cast<size_t>(from) + 1 < starts_.size() ? starts_[from + 1] : text_.size();
      starts.push_back(out.size());
      out.append(text_, begin, end - begin);
      ++l;
      continue;
    }
    // A run of touched lines, read from the widget with their line breaks.
    size_t last = l;
    while (last + 1 < n && origins_.origin(last + 1) < 0) ++last;
    Text chunk = tk::to_utf16(
        editor.call_obj({"get", std::to_string(l + 1) + ".0", std::to_string(last + 2) + ".0"}));
    const size_t want = starts.size() + (last - l + 1);
    starts.push_back(out.size());
    for (size_t i = 0; i < chunk.size() && starts.size() < want; ++i)
      if (chunk[i] == u'\n') starts.push_back(out.size() + i + 1);
    out += chunk;
    l = last + 1;
  }
  if (starts.size() != n || out.empty() || out.back() != u'\n') {
    // The reports and the widget disagree: take the widget's text as it is.
    set_text(tk::to_utf16(editor.call_obj({"get", "1.0", "end"})));
    return;
  }
  std::swap(text_, out);
  std::swap(starts_, starts);
  spare_text_ = std::move(out);
  spare_starts_ = std::move(starts);
  lines_ = LineStarts(std::vector<size_t>(starts_.begin(), starts_.end() - 1), text_.size() - 1);
  origins_.reset(n);
  current_ = true;
  unread_lines_ = 0;
}

}  // namespace find
