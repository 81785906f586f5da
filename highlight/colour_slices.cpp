#include "highlight/colour_slices.hpp"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "base/error.hpp"
#include "highlight/line_window.hpp"
#include "highlight/long_lines.hpp"
#include "highlight/tag_chunks.hpp"
#include "velda/velda_ide_bootstrap.hpp"

namespace highlight {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int TAG_COUNT = static_cast<int>(TOKEN_COLORS.size());
// Lines cleared and coloured together: one removal per tag covers them all.
constexpr size_t RUN_LINES = 64;
// Time one idle slice may take.
constexpr double SLICE_MS = 6;

std::string index_text(size_t line, long column) {
  return std::to_string(line) + "." + std::to_string(column);
}

long line_of_index(const std::string& index) {
  return std::stol(index);
}

// Clears lines [first, last] (from 0) of every token tag and gives them their pieces.
size_t colour_run(const tk::Widget& editor, EditorColours& colours, size_t first, size_t last) {
  // The columns in view of the long lines, taken while Tk's layout of them is still current.
  std::vector<std::pair<size_t, std::optional<std::pair<long, long>>>> long_lines;
  for (size_t l = first; l <= last; ++l)
    if (is_long_line(colours, l)) long_lines.push_back({l, view_columns(editor, l)});
  tk::Obj from(index_text(first + 1, 0)), to(index_text(last + 2, 0));
  for (const auto& [kind, colour] : TOKEN_COLORS) editor.call({"tag", "remove", kind, from, to});
  std::vector<std::vector<tk::Obj>> indices(TAG_COUNT);
  std::vector<int> order;  // tags in the order of their first piece
  size_t pieces = 0;
  for (size_t l = first; l <= last; ++l) {
    colours.long_windows.erase(l);
    long origin = colours.origins.origin(l);
    // A long line is coloured in a window around the view, after the others.
    if (!is_long_line(colours, l) && origin >= 0 &&
        static_cast<size_t>(origin) < colours.applied.lines()) {
      for (const Piece& p : colours.applied.line(static_cast<size_t>(origin))) {
        std::vector<tk::Obj>& list = indices[p.tag];
        if (list.empty()) order.push_back(p.tag);
        list.emplace_back(index_text(l + 1, p.start));
        list.emplace_back(p.end == THROUGH_LINE_BREAK ? index_text(l + 2, 0)
                                                      : index_text(l + 1, p.end));
        ++pieces;
      }
    }
    colours.origins.set_carried(l);
  }
  auto tag_add = [&](const std::string& tag, const tk::Obj* at, size_t count) {
    std::vector<tk::Obj> words{"tag", "add", tag};
    words.insert(words.end(), at, at + count);
    editor.call(words);
  };
  // Ranges go to Tk from the end of the run backwards: Tk finds an index by walking its line
  // from the start, and the part before a range not yet split by tags walks fastest. A line
  // of very many tokens gets only a window of them (long_lines.hpp).
  for (int tag : order) {
    std::vector<tk::Obj>& list = indices[tag];
    std::reverse(list.begin(), list.end());
    for (size_t i = 0; i + 1 < list.size(); i += 2) std::swap(list[i], list[i + 1]);
    add_tag_in_chunks(TOKEN_COLORS[tag].first, list, tag_add);
  }
  for (const auto& [l, view] : long_lines) pieces += colour_long_line(editor, colours, l, view);
  return pieces;
}

size_t pieces_of(const EditorColours& colours, size_t line) {
  long origin = colours.origins.origin(line);
  if (origin < 0 || static_cast<size_t>(origin) >= colours.applied.lines()) return 0;
  // A long line is given a window of its pieces.
  return std::min(colours.applied.line(static_cast<size_t>(origin)).size(), LONG_LINE_PIECES);
}

}  // namespace

std::pair<size_t, size_t> lines_in_view(const tk::Widget& editor) {
  long top = line_of_index(editor.call({"index", "@0,0"}));
  long height = std::stol(editor.interp().call({"winfo", "height", editor.path()}));
  long bottom = line_of_index(editor.call({"index", "@0," + std::to_string(height)}));
  if (top < 1) top = 1;
  if (bottom < top) bottom = top;
  return {static_cast<size_t>(top - 1), static_cast<size_t>(bottom - 1)};
}

bool colour_waiting(const tk::Widget& editor, EditorColours& colours,
                    std::pair<size_t, size_t> view, size_t piece_budget, double ms_budget) {
  if (!colours.origins.tracked()) return false;
  const auto t0 = Clock::now();
  const size_t n = colours.origins.lines();
  size_t spent = 0;
  bool started = false;
  double last_run_ms = 0;  // the run just done: the next one likely costs about as much
  auto out_of_budget = [&] {
    if (!started) return false;
    if (spent >= piece_budget) return true;
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count() + last_run_ms >=
           ms_budget;
  };
  // Colours the waiting lines of [from, to) in runs; false once the budget is spent.
  auto colour_range = [&](size_t from, size_t to) {
    for (size_t l = from; l < to;) {
      if (!colours.origins.waiting(l)) {
        ++l;
        continue;
      }
      if (out_of_budget()) return false;
      size_t last = l, pieces = pieces_of(colours, l);
      while (last + 1 < to && last + 1 - l < RUN_LINES && colours.origins.waiting(last + 1)) {
        size_t more = pieces_of(colours, last + 1);
        if (spent + pieces + more > piece_budget) break;
        pieces += more;
        ++last;
      }
      const auto run_t0 = Clock::now();
      spent += colour_run(editor, colours, l, last);
      last_run_ms = std::chrono::duration<double, std::milli>(Clock::now() - run_t0).count();
      started = true;
      l = last + 1;
    }
    return true;
  };
  // A large text is coloured near the view only, and its lines far from the view lose their
  // tags (line_window.hpp).
  const LineSpan near = coloured_span(n, view);
  const size_t view_first = std::clamp(view.first, near.first, near.end),
               view_last = std::clamp(view.second + 1, view_first, near.end);
  if (!colour_range(view_first, view_last) || !colour_range(view_last, near.end) ||
      !colour_range(near.first, view_first))
    return true;
  // Lines stripped together: more while runs are quick (lines that carry nothing), fewer
  // while they are not.
  size_t strip_run = 256;
  for (auto run = next_far_run(colours, view, 0, strip_run); run;
       run = next_far_run(colours, view, run->second + 1, strip_run)) {
    if (out_of_budget()) return true;
    const auto run_t0 = Clock::now();
    strip_lines(editor, colours, run->first, run->second);
    last_run_ms = std::chrono::duration<double, std::milli>(Clock::now() - run_t0).count();
    spent += run->second - run->first + 1;
    started = true;
    if (last_run_ms < 1)
      strip_run = std::min<size_t>(strip_run * 2, 16384);
    else if (last_run_ms > 3)
      strip_run = std::max<size_t>(strip_run / 2, 16);
  }
  return false;
}

void arm_colour_slices(tk::Interp& ip, const tk::Widget& editor,
                       const std::shared_ptr<EditorColours>& colours) {
  if (colours->slices_armed) return;
  colours->slices_armed = true;
  std::weak_ptr<EditorColours> weak = colours;
  ip.after_idle([&ip, editor, weak] {
    std::shared_ptr<EditorColours> c = weak.lock();
    if (!c) return;
    c->slices_armed = false;
    if (!editor.exists() || !c->origins.tracked()) return;
    try {
      if (colour_waiting(editor, *c, lines_in_view(editor), SIZE_MAX, SLICE_MS)) {
        // The next slice waits for a timer first: an `update idletasks` elsewhere (a theme
        // switch, the side panels' sizing) then runs one slice, not every waiting line.
        c->slices_armed = true;
        ip.after(0, [&ip, editor, weak] {
          std::shared_ptr<EditorColours> next = weak.lock();
          if (!next) return;
          next->slices_armed = false;
          arm_colour_slices(ip, editor, next);
        });
      }
    } catch (const std::exception& e) {
      // The editor went away or refused a tag: the next pass redoes every line.
      c->origins.lose_track();
      std::cerr << "Exception in highlight slice\n" << base::describe(e) << std::endl;
    }
  });
}

}  // namespace highlight
