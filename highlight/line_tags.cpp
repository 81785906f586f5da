/*
 * Splits tag ranges into per-line pieces and follows, across edits, where an editor's lines came
 * from, so a pass can rebuild today's text and redo only the lines that changed. A builder gathers
 * (line, piece) entries and packs them into a LineTags whose first_ table marks each line's slice
 * of one piece array. Origins and long-line windows are reset after pieces are applied and
 * renumbered by each reported edit. rebuild_text yields nothing until keep_text has run and the
 * origins are tracked.
 */
#include "highlight/line_tags.hpp"

#include <algorithm>

namespace highlight {

void LineTagsBuilder::add(int tag, long start, long end) {
  auto [l1, c1] = index_.line_column(start);
  auto [l2, c2] = index_.line_column(end);
  if (l1 > l2 || (l1 == l2 && c1 >= c2)) return;
  if (l1 == l2) {
    entries_.push_back({l1 - 1, Piece{tag, c1, c2}});
    return;
  }
  entries_.push_back({l1 - 1, Piece{tag, c1, THROUGH_LINE_BREAK}});
  for (long l = l1 + 1; l < l2; ++l) entries_.push_back({l - 1, Piece{tag, 0, THROUGH_LINE_BREAK}});
  if (c2 > 0) entries_.push_back({l2 - 1, Piece{tag, 0, c2}});
}

LineTags LineTagsBuilder::build(bool sort) {
  if (sort) {
    std::stable_sort(entries_.begin(), entries_.end(), [](const auto& a, const auto& b) {
      if (a.first != b.first) return a.first < b.first;
      if (a.second.start != b.second.start) return a.second.start < b.second.start;
      if (a.second.end != b.second.end) return a.second.end < b.second.end;
      return a.second.tag < b.second.tag;
    });
  }
  LineTags out(index_.lines());
  out.pieces_.reserve(entries_.size());
  size_t line = 0;
  for (const auto& [l, piece] : entries_) {
    while (line < static_cast<size_t>(l)) out.first_[++line] = out.pieces_.size();
    out.pieces_.push_back(piece);
  }
  while (line < out.lines()) out.first_[++line] = out.pieces_.size();
  entries_.clear();
  return out;
}

void LineOrigins::reset(size_t lines, bool keep_bare) {
  origin_.resize(lines);
  for (size_t l = 0; l < lines; ++l) origin_[l] = static_cast<long>(l);
  // Bare marks survive only if the line count matches, and each survivor is re-encoded as waiting.
  if (!keep_bare || bare_.size() != lines) bare_.assign(lines, 0);
  for (size_t l = 0; l < lines; ++l)
    if (bare_[l]) set_waiting(l);
  tracked_ = true;
}

void LineOrigins::edit(long first, long old_lines, long new_lines) {
  if (!tracked_) return;
  long size = static_cast<long>(origin_.size());
  if (size == 0) {
    tracked_ = false;
    return;
  }
  // The line before counts as touched too: an insert at "end" lands on the last line of
  // the text while its index names the line after it.
  if (first > 1) {
    --first;
    ++old_lines;
    ++new_lines;
  }
  // Example: first 5, old 1, new 3 becomes 4, 2, 4, replacing entries 3 and 4 (from 0) with four
  // -1s. Clamping keeps at least one line.
  first = std::clamp(first, 1L, size);
  old_lines = std::clamp(old_lines, 1L, size - first + 1);
  new_lines = std::max(new_lines, 1L);
  auto at = origin_.begin() + (first - 1);
  at = origin_.erase(at, at + old_lines);
  origin_.insert(at, new_lines, -1L);
  // What the touched lines carry is not known.
  auto bare_at = bare_.begin() + (first - 1);
  bare_at = bare_.erase(bare_at, bare_at + old_lines);
  bare_.insert(bare_at, new_lines, uint8_t{0});
}

size_t LineOrigins::touched() const {
  return static_cast<size_t>(std::count(origin_.begin(), origin_.end(), -1L));
}

void EditorColours::edited(long first, long old_lines, long new_lines) {
  origins.edit(first, old_lines, new_lines);
  if (long_windows.empty()) return;
  // The lines the edit touched (the one before it too, as for the origins) lose their window
  // record: a pass redoes them, clearing whatever tags they kept. Later lines move.
  const long touched_from = std::max(first - 2, 0L), touched_to = first - 1 + old_lines;
  std::map<size_t, ColumnWindow> moved;
  for (const auto& [line, window] : long_windows) {
    long l = static_cast<long>(line);
    if (l < touched_from)
      moved.emplace(line, window);
    else if (l >= touched_to)
      moved.emplace(static_cast<size_t>(l + new_lines - old_lines), window);
  }
  long_windows = std::move(moved);
}

void EditorColours::lose_track() {
  origins.lose_track();
  long_windows.clear();
}

void EditorColours::keep_text(std::string code) {
  text = std::move(code);
  // A trailing newline adds a start equal to text.size().
  line_bytes.assign(1, 0);
  for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1))
    line_bytes.push_back(at + 1);
}

std::optional<std::string> EditorColours::rebuild_text(
    const std::function<std::string(size_t first, size_t last)>& read) const {
  if (!origins.tracked() || line_bytes.empty()) return std::nullopt;
  std::string out;
  out.reserve(text.size() + 256);
  rebuild_lines(0, origins.lines(), read, out);
  return out;
}

void EditorColours::rebuild_lines(size_t first, size_t end,
                                  const std::function<std::string(size_t first, size_t last)>& read,
                                  std::string& out) const {
  end = std::min(end, origins.lines());
  for (size_t l = first; l < end;) {
    long from = origins.origin(l);
    // origin() decodes waiting lines too, so they are copied from the kept text with their line
    // break included.
    if (from >= 0 && static_cast<size_t>(from) < line_bytes.size()) {
      size_t begin = line_bytes[from];
      size_t stop =
          static_cast<size_t>(from) + 1 < line_bytes.size() ? line_bytes[from + 1] : text.size();
      out.append(text, begin, stop - begin);
      ++l;
      continue;
    }
    // Adjacent lines without an origin go to read in one call.
    size_t last = l;
    while (last + 1 < end && origins.origin(last + 1) < 0) ++last;
    out += read(l, last);
    l = last + 1;
  }
}

std::vector<std::pair<size_t, size_t>> lines_to_redo(const LineTags& applied,
                                                     const LineOrigins& origins,
                                                     const LineTags& wanted) {
  size_t n = wanted.lines();
  if (n == 0) return {};
  if (!origins.tracked() || origins.lines() != n) return {{0, n - 1}};
  std::vector<std::pair<size_t, size_t>> runs;
  for (size_t l = 0; l < n; ++l) {
    long from = origins.origin(l);
    bool same = origins.carried(l) && static_cast<size_t>(from) < applied.lines() &&
                std::ranges::equal(applied.line(from), wanted.line(l));
    if (same) continue;
    if (!runs.empty() && runs.back().second + 1 == l)
      runs.back().second = l;
    else
      runs.push_back({l, l});
  }
  return runs;
}

}  // namespace highlight
