#include "highlight/long_lines.hpp"

#include <algorithm>
#include <iostream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/error.hpp"
#include "highlight/colour_slices.hpp"
#include "highlight/line_window.hpp"
#include "highlight/tag_chunks.hpp"
#include "velda/velda_ide_bootstrap.hpp"

namespace highlight {

namespace {

constexpr int TAG_COUNT = static_cast<int>(TOKEN_COLORS.size());
static_assert(TAG_COUNT <= 32, "a window's tags fit in its mask");

// Where the pieces of a window are counted from: Tk finds "line.column" by decoding the line
// from its start, but a mark directly, so the indices of a window far along a line are this
// mark plus a few characters.
constexpr const char* WINDOW_MARK = "corvane_window";

std::string line_index(size_t line, long column) {
  return std::to_string(line + 1) + "." + std::to_string(column);
}

long column_of(const std::string& index) {
  size_t dot = index.find('.');
  return dot == std::string::npos ? 0 : std::stol(index.substr(dot + 1));
}

std::span<const Piece> origin_pieces(const EditorColours& colours, size_t line) {
  long origin = colours.origins.origin(line);
  if (origin < 0 || static_cast<size_t>(origin) >= colours.applied.lines()) return {};
  return colours.applied.line(static_cast<size_t>(origin));
}

}  // namespace

ColumnWindow window_around(long view_from, long view_to) {
  return ColumnWindow{std::max(view_from - WINDOW_MARGIN, 0L), view_to + WINDOW_MARGIN, 0};
}

bool window_serves(const ColumnWindow& tagged, long view_from, long view_to,
                   std::span<const Piece> line) {
  if (line.empty()) return true;
  const bool left =
      tagged.from <= line.front().start || tagged.from <= std::max(view_from - WINDOW_SLACK, 0L);
  const bool right = tagged.to >= line.back().end || tagged.to >= view_to + WINDOW_SLACK;
  return left && right;
}

std::span<const Piece> pieces_in(std::span<const Piece> line, long from, long to) {
  auto first = std::partition_point(line.begin(), line.end(),
                                    [from](const Piece& p) { return p.end <= from; });
  auto last =
      std::partition_point(first, line.end(), [to](const Piece& p) { return p.start < to; });
  return {first, last};
}

bool is_long_line(const EditorColours& colours, size_t line) {
  return origin_pieces(colours, line).size() > LONG_LINE_PIECES;
}

std::optional<std::pair<long, long>> view_columns(const tk::Widget& editor, size_t line) {
  std::optional<std::vector<tk::Obj>> box =
      tk::list_elements(editor.call_obj({"dlineinfo", line_index(line, 0)}));
  if (!box || box->size() < 4) return std::nullopt;
  const std::string y = std::to_string(std::stol((*box)[1].str()) + 1);
  const std::string width = editor.interp().call({"winfo", "width", editor.path()});
  const std::string left = editor.call({"index", "@0," + y});
  const std::string right = editor.call({"index", "@" + width + "," + y});
  if (std::stol(left) != static_cast<long>(line) + 1) return std::nullopt;
  return std::pair{column_of(left), column_of(right) + 1};
}

size_t colour_long_line(const tk::Widget& editor, EditorColours& colours, size_t line,
                        std::optional<std::pair<long, long>> view) {
  colours.long_windows.erase(line);
  if (!view) return 0;
  ColumnWindow window = window_around(view->first, view->second);
  std::span<const Piece> pieces = pieces_in(origin_pieces(colours, line), window.from, window.to);
  if (pieces.empty()) {
    colours.long_windows[line] = window;
    return 0;
  }
  // Counted from the first piece: a piece may begin before the window.
  const long base = std::min(pieces.front().start, window.from);
  editor.call({"mark", "set", WINDOW_MARK, line_index(line, base)});
  auto at = [&](long column) {
    if (column == THROUGH_LINE_BREAK) return tk::Obj(line_index(line + 1, 0));
    return tk::Obj(std::string(WINDOW_MARK) + "+" + std::to_string(column - base) + "c");
  };
  std::vector<std::vector<tk::Obj>> indices(TAG_COUNT);
  std::vector<int> order;  // tags in the order of their first piece
  // From the end backwards: each tag boundary splits the text segment it falls in, copying it,
  // and the segment before a window's last boundary is only as long as the window.
  for (auto p = pieces.rbegin(); p != pieces.rend(); ++p) {
    std::vector<tk::Obj>& list = indices[p->tag];
    if (list.empty()) order.push_back(p->tag);
    list.push_back(at(p->start));
    list.push_back(at(p->end));
    window.tags |= 1u << p->tag;
  }
  auto tag_add = [&](const std::string& tag, const tk::Obj* first, size_t count) {
    std::vector<tk::Obj> words{"tag", "add", tag};
    words.insert(words.end(), first, first + count);
    editor.call(words);
  };
  for (int tag : order) add_tag_in_chunks(TOKEN_COLORS[tag].first, indices[tag], tag_add);
  editor.call({"mark", "unset", WINDOW_MARK});
  colours.long_windows[line] = window;
  return pieces.size();
}

void follow_view(const tk::Widget& editor, EditorColours& colours) {
  if (!colours.origins.tracked()) return;
  const size_t n = colours.origins.lines();
  std::pair<size_t, size_t> view = lines_in_view(editor);
  for (size_t line = view.first; line <= view.second && line < n; ++line) {
    if (!colours.origins.carried(line) || !is_long_line(colours, line)) continue;
    std::optional<std::pair<long, long>> columns = view_columns(editor, line);
    if (!columns) continue;
    auto tagged = colours.long_windows.find(line);
    if (tagged != colours.long_windows.end() &&
        window_serves(tagged->second, columns->first, columns->second,
                      origin_pieces(colours, line)))
      continue;
    // Clears the tags the old window gave (every token tag when it is not known).
    const uint32_t given = tagged == colours.long_windows.end() ? ~0u : tagged->second.tags;
    tk::Obj from(line_index(line, 0)), to(line_index(line + 1, 0));
    for (int tag = 0; tag < TAG_COUNT; ++tag)
      if (given & (1u << tag)) editor.call({"tag", "remove", TOKEN_COLORS[tag].first, from, to});
    colour_long_line(editor, colours, line, columns);
  }
}

void watch_long_line_views(tk::Interp& ip, const tk::Widget& editor,
                           const std::shared_ptr<EditorColours>& colours) {
  std::weak_ptr<EditorColours> weak = colours;
  auto armed = std::make_shared<bool>(false);
  // One check at idle time for any number of view changes before it.
  auto arm = [&ip, editor, weak, armed] {
    if (*armed || weak.expired()) return;
    *armed = true;
    ip.after_idle([&ip, editor, weak, armed] {
      *armed = false;
      std::shared_ptr<EditorColours> c = weak.lock();
      if (!c || !editor.exists()) return;
      try {
        follow_view(editor, *c);
        // A large text's window of coloured lines follows the view too.
        if (window_wants_work(*c, lines_in_view(editor))) arm_colour_slices(ip, editor, c);
      } catch (const std::exception& e) {
        // The editor refused a tag or an index: the next pass redoes every line.
        c->lose_track();
        std::cerr << "Exception in highlight view watch\n" << base::describe(e) << std::endl;
      }
    });
  };
  editor.configure({"-xscrollcommand", ip.command(
                                           [arm](const std::vector<std::string>&) {
                                             arm();
                                             return std::string();
                                           },
                                           "xview_watch")});
  // The y scroll command stays the editor's scrollbar; a trace on that command sees each
  // call Tk makes as the view moves up or down.
  std::optional<std::vector<tk::Obj>> y_command =
      tk::list_elements(tk::Obj(editor.cget("-yscrollcommand")));
  if (y_command && !y_command->empty())
    ip.call({"trace", "add", "execution", y_command->front(), "leave",
             ip.command(
                 [arm](const std::vector<std::string>&) {
                   arm();
                   return std::string();
                 },
                 "yview_watch")});
}

}  // namespace highlight
