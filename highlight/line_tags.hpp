#pragma once
// The colours of a text as pieces per line, and the lines of an editor whose colours must be
// redone. A full re-colouring of a large model costs far more than a frame in Tk (every tag
// range splits the text's segments), while typing changes a line or two: the editor keeps
// the pieces it applied and, through its edit watch, where each line came from, and a pass
// then redoes only the lines whose wanted pieces differ from what they carry.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "highlight/text_index.hpp"
#include "tk/jobs.hpp"

namespace highlight {

// Column past every line's end: a piece that reaches it runs through the line break.
inline constexpr long THROUGH_LINE_BREAK = 1L << 40;

// Part of one tag range on one line, columns [start, end) in Tk characters.
struct Piece {
  int tag;  // position in TOKEN_COLORS
  long start;
  long end;
  bool operator==(const Piece&) const = default;
};

// Pieces line by line (lines counted from 0), each line's pieces in the order they were
// added.
class LineTags {
 public:
  LineTags() = default;
  explicit LineTags(size_t lines) : first_(lines + 1, 0) {}
  size_t lines() const { return first_.empty() ? 0 : first_.size() - 1; }
  std::span<const Piece> line(size_t l) const {
    return {pieces_.data() + first_[l], pieces_.data() + first_[l + 1]};
  }
  bool empty() const { return pieces_.empty(); }

  friend class LineTagsBuilder;

 private:
  std::vector<Piece> pieces_;
  std::vector<size_t> first_;  // pieces of line l: first_[l] .. first_[l + 1]
};

// Collects ranges given as Tk offsets and splits them into pieces per line. Ranges must come
// in order of their start (as tokens do) unless `sort` is asked for when building.
class LineTagsBuilder {
 public:
  explicit LineTagsBuilder(const LineIndex& index) : index_(index) {}
  // Offsets are clamped into the text; an empty range adds nothing.
  void add(int tag, long start, long end);
  LineTags build(bool sort = false);

 private:
  const LineIndex& index_;
  std::vector<std::pair<long, Piece>> entries_;  // (line, piece)
};

// Where each line of the editor's text came from since the pieces were last applied: the
// line it was then, or none for a line that an edit touched. A line with an origin may still
// wait for its pieces (a pass colours a large text in slices): it carries whatever it had
// before that pass until a slice gives it the pieces of its origin.
//
// A line may also be known bare: it carries no token tag at all (a large text keeps its tags
// only near the view, see line_window.hpp). A bare line with an origin waits for its pieces.
class LineOrigins {
 public:
  // Every line is where it was and carries its pieces (after a pass applied them to `lines`
  // lines). With `keep_bare`, the lines known bare stay so (they must be as many).
  void reset(size_t lines, bool keep_bare = false);
  // Lines first .. first + old_lines - 1 (from 1) became new_lines fresh lines.
  void edit(long first, long old_lines, long new_lines);
  // Nothing is known any more: the next pass redoes every line.
  void lose_track() { tracked_ = false; }
  bool tracked() const { return tracked_; }
  size_t lines() const { return origin_.size(); }
  // -1 for none
  long origin(size_t line) const {
    long v = origin_[line];
    return v >= -1 ? v : -v - 2;
  }
  // Whether the line carries the pieces of its origin.
  bool carried(size_t line) const { return origin_[line] >= 0; }
  // Whether the line has an origin whose pieces it still waits for.
  bool waiting(size_t line) const { return origin_[line] < -1; }
  // Lines without an origin (those edits touched since the pieces were applied).
  size_t touched() const;
  void set_waiting(size_t line) {
    if (origin_[line] >= 0) origin_[line] = -origin_[line] - 2;
  }
  void set_carried(size_t line) {
    origin_[line] = origin(line);
    bare_[line] = 0;
  }
  // Whether the line is known to carry no token tag.
  bool bare(size_t line) const { return bare_[line] != 0; }
  // The line's token tags were removed: it waits for its pieces, if it has an origin.
  void set_bare(size_t line) {
    set_waiting(line);
    bare_[line] = 1;
  }

 private:
  std::vector<long> origin_;   // >= 0 carried, -1 touched, -(origin + 2) waiting
  std::vector<uint8_t> bare_;  // by line: 1 when known bare
  bool tracked_ = false;
};

// Columns [from, to) of a long line that carry its pieces (see long_lines.hpp), and the tags
// given there (bit i for TOKEN_COLORS[i]).
struct ColumnWindow {
  long from = 0;
  long to = 0;
  uint32_t tags = 0;
};

// The colours an editor carries and where its lines came from since they were applied,
// with the text they were applied to: a line that no edit touched still holds that text, so
// a pass reads only the touched lines from the editor.
struct EditorColours {
  LineTags applied;
  LineOrigins origins;
  bool slices_armed = false;  // a slice of the waiting lines is due when Tk is next idle
  bool lexing = false;        // a worker lexes and parses a copy of a large text
  tk::Job job;                // that worker's job; a newer pass cancels it
  unsigned long passes = 0;   // passes begun: a worker's result for an older one is dropped
  std::shared_ptr<std::function<void()>> reading;  // the slices reading a large text first
  unsigned long edits = 0;                         // content changes the editor's watch reported
  // The last pass begun: its kind (see pass_kind in the pass) and `edits` when it read the
  // text. A pass of the same kind over the same text is not run again.
  int passed_kind = -1;
  unsigned long passed_edits = 0;
  std::string text;
  std::vector<size_t> line_bytes;  // byte offset in `text` of each line's start
  // The windows the long lines carry, by line (from 0); a long line without one carries no
  // token tag.
  std::map<size_t, ColumnWindow> long_windows;

  // Follows an edit the editor's watch reported (lines as in LineOrigins::edit).
  void edited(long first, long old_lines, long new_lines);
  // Follows a change that could not be located.
  void lose_track();

  // Whether colouring is still under way: a worker's pass or slices at idle time.
  bool busy() const { return lexing || slices_armed; }
  // Keeps `code` as the text the colours were applied to (origins reset separately).
  void keep_text(std::string code);
  // Today's text from the kept one and the touched lines, which `read` gives for a run of
  // lines [first, last] (from 0), line breaks included. None without tracking.
  std::optional<std::string> rebuild_text(
      const std::function<std::string(size_t first, size_t last)>& read) const;
  // The same for lines [first, end) only, appended to `out` (tracking required), so that a
  // large text is read a slice at a time.
  void rebuild_lines(size_t first, size_t end,
                     const std::function<std::string(size_t first, size_t last)>& read,
                     std::string& out) const;
};

// Runs of lines [first, last] (from 0) to redo so that the editor carries `wanted`: lines
// without an origin, lines still waiting for their pieces and lines whose origin's `applied`
// pieces differ. Without tracking, one run over every line.
std::vector<std::pair<size_t, size_t>> lines_to_redo(const LineTags& applied,
                                                     const LineOrigins& origins,
                                                     const LineTags& wanted);

}  // namespace highlight
