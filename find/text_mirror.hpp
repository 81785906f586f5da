#pragma once
// A copy of an editor's text in UTF-16 code units (Tk 8.6's characters) with its line starts,
// kept current from the editor's edit reports, so that a search reads no text from Tk: a line
// an edit touched is read again from the widget when the text is next asked for, every other
// line is copied from the previous copy. An edit that cannot be located (undo, redo) makes the
// next request read the whole text once.
//
// Reading a large text back from Tk costs most once it is coloured (Tk walks every colour
// boundary as a segment of its line: 100,000 coloured lines take 0.2-0.9 s against some 30 ms
// plain). A followed mirror therefore reads what large edits left unread when Tk is next
// idle, while the new text is still plain: the highlight pass colours it only later. That
// read goes in slices of a few milliseconds; a search before it ended reads the rest at once,
// and an edit in between starts it over.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "find/text_pattern.hpp"
#include "find/text_positions.hpp"
#include "highlight/line_tags.hpp"
#include "tk/widget.hpp"

namespace find {

class TextMirror : public std::enable_shared_from_this<TextMirror> {
 public:
  // Edits touching at least this many lines since the last read are read at the next idle.
  static constexpr size_t CATCH_UP_LINES = 2000;
  // Lines one `get` of a read reads, and the time after which an idle slice of it stops.
  static constexpr size_t READ_CHUNK_LINES = 500;
  static constexpr double SLICE_MS = 5;

  // Keeps the copy of `editor` current as described above. The mirror must be owned by a
  // shared_ptr; the idle read does nothing once the mirror or the widget is gone.
  void follow(const tk::Widget& editor);

  // Lines first .. first + old_lines - 1 (from 1) became new_lines lines.
  void edit(long first, long old_lines, long new_lines);
  // An edit the watch could not locate.
  void lose_track();
  // The editor's text is now exactly `text` (from "1.0" to "end-1c").
  void assign(Text text);

  // Brings the copy up to date with `editor`, the widget it mirrors.
  void refresh(const tk::Widget& editor);
  // Whether an idle read of the followed editor is under way or due.
  bool catching_up() const { return catch_up_armed_; }
  // Time after which an idle slice stops (0: one chunk per slice).
  double slice_ms = SLICE_MS;
  // The text from "1.0" to "end-1c", and its lines, as of the last refresh.
  TextView text() const { return TextView(text_).substr(0, text_.size() - 1); }
  const LineStarts& lines() const { return lines_; }
  // Changes whenever the text may have: no two texts of any mirror share a version.
  uint64_t version() const { return version_; }

 private:
  void set_text(Text with_final_break);
  // Lines touched since the last read grew by `lines`: arms the idle read when they are many.
  void touched(size_t lines);
  // The idle read: one slice now, the next one armed while lines remain.
  void arm_catch_up();
  void catch_up_slice();

  // A read of the widget under way: lines [0, next) of its `lines` lines are in `text`, each
  // line's start in `starts`. Lines with an origin are copied from text_ when `tracked`; the
  // others are read from the widget.
  struct Reading {
    bool started = false;
    std::string path;  // the widget read
    bool tracked = false;
    size_t lines = 0;
    size_t next = 0;
    Text text;
    std::vector<size_t> starts;
  };
  // Starts a read of `editor` (its buffers taken from the copy before last).
  void begin_read(const tk::Widget& editor);
  // Reads lines [reading_.next, end) (end clamped to the widget's lines).
  void read_lines(const tk::Widget& editor, size_t end);
  // Takes a read that reached the last line as the copy, or the widget's whole text when
  // the read and the widget disagree.
  void finish_read(const tk::Widget& editor);
  // Drops a read under way, keeping its buffers for the next.
  void drop_read();

  Text text_ = u"\n";  // "1.0" to "end": always ends with the widget's final line break
  std::vector<size_t> starts_{0, 1};  // each line's first offset in text_, the one after
                                      // the final break included
  LineStarts lines_{TextView()};
  Text spare_text_;                   // buffers of the copy before, reused by the next
  std::vector<size_t> spare_starts_;  // refresh
  highlight::LineOrigins origins_;    // where each line of the widget was in text_
  bool current_ = false;              // text_ is the widget's text
  uint64_t version_ = 0;
  tk::Widget followed_;      // the editor read at idle; empty when not followed
  size_t unread_lines_ = 0;  // lines touched since the last read
  bool catch_up_armed_ = false;
  Reading reading_;
};

}  // namespace find
