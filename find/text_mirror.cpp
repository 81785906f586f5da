#include "find/text_mirror.hpp"

#include <chrono>
#include <limits>
#include <string>
#include <utility>

#include "tk/obj.hpp"

namespace find {

namespace {

// The version of a text just taken in, unique among all mirrors of the process (all on the
// interface thread).
uint64_t next_version() {
  static uint64_t last = 0;
  return ++last;
}

}  // namespace

void TextMirror::edit(long first, long old_lines, long new_lines) {
  origins_.edit(first, old_lines, new_lines);
  current_ = false;
  drop_read();
  touched(new_lines > 0 ? static_cast<size_t>(new_lines) : 0);
}

void TextMirror::lose_track() {
  origins_.lose_track();
  current_ = false;
  drop_read();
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
  arm_catch_up();
}

void TextMirror::arm_catch_up() {
  std::weak_ptr<TextMirror> self = weak_from_this();
  if (self.expired()) return;  // not shared: nothing could own the idle read
  catch_up_armed_ = true;
  followed_.interp().after_idle([self] {
    if (std::shared_ptr<TextMirror> mirror = self.lock()) mirror->catch_up_slice();
  });
}

void TextMirror::catch_up_slice() {
  using Clock = std::chrono::steady_clock;
  catch_up_armed_ = false;
  if (current_) return;
  try {
    if (!followed_.exists()) return;
    if (!reading_.started || reading_.path != followed_.path()) begin_read(followed_);
    const auto t0 = Clock::now();
    while (reading_.next < reading_.lines) {
      read_lines(followed_, reading_.next + READ_CHUNK_LINES);
      if (std::chrono::duration<double, std::milli>(Clock::now() - t0).count() >= slice_ms) break;
    }
    if (reading_.next >= reading_.lines) {
      finish_read(followed_);
      return;
    }
    // The next slice waits for a timer first: an `update idletasks` elsewhere then reads one
    // slice, not the whole text.
    catch_up_armed_ = true;
    std::weak_ptr<TextMirror> self = weak_from_this();
    followed_.interp().after(0, [self] {
      if (std::shared_ptr<TextMirror> mirror = self.lock()) mirror->arm_catch_up();
    });
  } catch (const std::exception&) {
    // The widget went between the check and the read (the window is closing): the copy
    // stays out of date, and a later search reads the text itself.
    drop_read();
  }
}

void TextMirror::assign(Text text) {
  if (text.size() < text.capacity()) {
    text.push_back(u'\n');
    set_text(std::move(text));
    return;
  }
  // Copied into the buffer of the copy before last, whose pages are mapped already: growing
  // `text` by the final break would move a large text to fresh pages, which costs more.
  Text with_break = std::move(spare_text_);
  with_break.reserve(text.size() + 1);
  with_break.assign(text);
  with_break.push_back(u'\n');
  set_text(std::move(with_break));
}

void TextMirror::set_text(Text with_final_break) {
  drop_read();
  std::swap(text_, with_final_break);
  spare_text_ = std::move(with_final_break);  // kept for the next read
  if (text_.empty() || text_.back() != u'\n') text_.push_back(u'\n');
  starts_.assign(1, 0);
  for (size_t i = 0; i < text_.size(); ++i)
    if (text_[i] == u'\n') starts_.push_back(i + 1);
  lines_ = LineStarts(std::vector<size_t>(starts_.begin(), starts_.end() - 1), text_.size() - 1);
  origins_.reset(starts_.size());
  current_ = true;
  version_ = next_version();
  unread_lines_ = 0;
}

void TextMirror::drop_read() {
  reading_.started = false;
}

void TextMirror::begin_read(const tk::Widget& editor) {
  const size_t n = static_cast<size_t>(std::stol(editor.call({"index", "end"})));
  reading_.started = true;
  reading_.path = editor.path();
  reading_.lines = n;
  reading_.tracked = origins_.tracked() && origins_.lines() == n;
  reading_.next = 0;
  // Built in the buffers of the copy before last: fresh pages for a large text cost more
  // than the copy itself. An emptied string keeps a small buffer of its own, so the larger
  // buffer is taken rather than the one that holds nothing.
  if (reading_.text.capacity() < spare_text_.capacity()) reading_.text.swap(spare_text_);
  if (reading_.starts.capacity() < spare_starts_.capacity()) reading_.starts.swap(spare_starts_);
  reading_.text.clear();
  // Room to grow, so that the next reads, of a text a few edits longer, find the buffer large
  // enough.
  if (reading_.text.capacity() < text_.size() + 256)
    reading_.text.reserve(text_.size() + text_.size() / 8 + 256);
  reading_.starts.clear();
  reading_.starts.reserve(n);
}

void TextMirror::read_lines(const tk::Widget& editor, size_t end) {
  const size_t n = reading_.lines;
  end = std::min(end, n);
  Text& out = reading_.text;
  std::vector<size_t>& starts = reading_.starts;
  // Lines [l, last] read from the widget with their line breaks.
  auto read_run = [&](size_t l, size_t last) {
    Text chunk = tk::to_utf16(
        editor.call_obj({"get", std::to_string(l + 1) + ".0",
                         last + 1 >= n ? std::string("end") : std::to_string(last + 2) + ".0"}));
    const size_t want = starts.size() + (last - l + 1);
    starts.push_back(out.size());
    for (size_t i = 0; i < chunk.size() && starts.size() < want; ++i)
      if (chunk[i] == u'\n') starts.push_back(out.size() + i + 1);
    out += chunk;
  };
  for (size_t l = reading_.next; l < end;) {
    long from = reading_.tracked ? origins_.origin(l) : -1;
    if (from >= 0 && static_cast<size_t>(from) < starts_.size()) {
      size_t begin = starts_[from];
      size_t stop =
          static_cast<size_t>(from) + 1 < starts_.size() ? starts_[from + 1] : text_.size();
      starts.push_back(out.size());
      out.append(text_, begin, stop - begin);
      ++l;
      continue;
    }
    // A run of touched lines (every line of an untracked read).
    size_t last = l;
    while (last + 1 < end && (!reading_.tracked || origins_.origin(last + 1) < 0)) ++last;
    read_run(l, last);
    l = last + 1;
  }
  reading_.next = std::max(reading_.next, end);
}

void TextMirror::finish_read(const tk::Widget& editor) {
  Reading& r = reading_;
  if (r.starts.size() != r.lines || r.text.empty() || r.text.back() != u'\n') {
    // The reports and the widget disagree: take the widget's text as it is.
    set_text(tk::to_utf16(editor.call_obj({"get", "1.0", "end"})));
    return;
  }
  std::swap(text_, r.text);
  std::swap(starts_, r.starts);
  spare_text_ = std::move(r.text);
  spare_starts_ = std::move(r.starts);
  r.text = Text();
  r.starts = std::vector<size_t>();
  r.started = false;
  lines_ = LineStarts(std::vector<size_t>(starts_.begin(), starts_.end() - 1), text_.size() - 1);
  origins_.reset(r.lines);
  current_ = true;
  version_ = next_version();
  unread_lines_ = 0;
}

void TextMirror::refresh(const tk::Widget& editor) {
  if (current_) return;
  if (!reading_.started || reading_.path != editor.path()) begin_read(editor);
  read_lines(editor, reading_.lines);
  finish_read(editor);
}

}  // namespace find
