// The highlight pass: colours one editor by its tokens (model) or by keywords and numbers
// (data), checks it with the modelling core's lexer and parser, and marks the first error's
// line with ERROR. Only the lines whose colours changed since the last pass are redone, those
// in view at once and the others in slices while Tk is idle. A large text is lexed and parsed
// on a worker from a copy; a pass over a text no edit changed since the same pass is skipped.
#include <chrono>
#include <iostream>
#include <limits>
#include <string_view>
#include <unordered_map>

#include "base/error.hpp"
#include "highlight/colour_slices.hpp"
#include "highlight/data_rules.hpp"
#include "highlight/line_tags.hpp"
#include "highlight/syntax_message.hpp"
#include "highlight/text_index.hpp"
#include "velda/core/velda_core.hpp"
#include "velda/velda_ide_bootstrap.hpp"

namespace {

using highlight::EditorColours;
using highlight::LineTags;
using velda::core::Tok;
using velda::core::Token;

constexpr int TAG_COUNT = static_cast<int>(TOKEN_COLORS.size());

// Position of a kind name in TOKEN_COLORS; -1 when the kind is not coloured.
int tag_of_name(std::string_view type) {
  static const std::unordered_map<std::string_view, int> positions = [] {
    std::unordered_map<std::string_view, int> m;
    for (int i = 0; i < TAG_COUNT; ++i) m.emplace(TOKEN_COLORS[i].first, i);
    return m;
  }();
  auto it = positions.find(type);
  return it == positions.end() ? -1 : it->second;
}

// Whether the core's kinds DVAR .. COMMENT stand in the order of TOKEN_COLORS.
bool kinds_follow_table() {
  static const bool same = [] {
    for (int i = 0; i < TAG_COUNT; ++i)
      if (std::string_view(velda::core::tok_name(
              static_cast<Tok>(static_cast<int>(Tok::DVAR) + i))) != TOKEN_COLORS[i].first)
        return false;
    return true;
  }();
  return same;
}

int tag_of(const Token& token) {
  if (token.kind != Tok::Unknown && kinds_follow_table()) {
    int k = static_cast<int>(token.kind) - static_cast<int>(Tok::DVAR);
    return k >= 0 && k < TAG_COUNT ? k : -1;
  }
  return tag_of_name(token.type);
}

// The first error a pass found: which check, on which line, with which text.
struct FoundError {
  const char* prefix;
  long line;
  std::string text;
};

FoundError found(const char* prefix, const velda::core::SyntaxError& e) {
  return FoundError{prefix, e.lineno, e.what()};
}

// Lexes and parses a model, giving the colours of its tokens and the first error.
LineTags model_colours(const std::string& code, const highlight::LineIndex& index,
                       std::optional<FoundError>& error) {
  velda::core::RIRLexer lexer;
  velda::core::RIRParser parser;
  std::vector<Token> tokens;
  try {
    tokens = lexer.tokenize(code);
  } catch (const velda::core::SyntaxError& e) {
    error = found("Lexer Error on line ", e);
    tokens.clear();
  }
  if (!error) {
    try {
      parser.parse(tokens);
    } catch (const velda::core::SyntaxError& e) {
      error = found("Parser Error on line ", e);
    }
  }
  highlight::LineTagsBuilder builder(index);
  for (const Token& token : tokens) {
    int tag = tag_of(token);
    if (tag < 0) continue;
    long start = static_cast<long>(token.index);
    builder.add(tag, start, start + static_cast<long>(base::tk_length(token.value)));
  }
  return builder.build();
}

// Checks data (when asked) and gives its keyword and number colours.
LineTags data_colours(const std::string& code, const highlight::LineIndex& index, bool validate,
                      std::optional<FoundError>& error) {
  if (validate) {
    velda::core::RIRDataLexer lexer;
    velda::core::RIRDataParser parser;
    std::vector<Token> tokens;
    try {
      tokens = lexer.tokenize(code);
    } catch (const velda::core::SyntaxError& e) {
      error = found("Lexer Error on line ", e);
    }
    if (!error) {
      try {
        parser.parse(tokens, lexer);
      } catch (const velda::core::SyntaxError& e) {
        error = found("Parser Error on line ", e);
      }
    }
  }
  highlight::LineTagsBuilder builder(index);
  for (const highlight::TagSpans& keyword : highlight::data_keyword_spans(code))
    for (auto [start, end] : keyword.spans) builder.add(tag_of_name(keyword.tag), start, end);
  for (auto [start, end] : highlight::data_number_spans(code))
    builder.add(tag_of_name("NUMBER"), start, end);
  return builder.build(true);
}

std::string index_text(size_t line, long column) {
  return std::to_string(line) + "." + std::to_string(column);
}

// Pieces given to an editor within the pass itself, beyond the lines in view; the rest wait
// for idle slices. A small text is thus coloured completely when the pass returns.
constexpr size_t PASS_PIECES = 1500;

// Makes the editor carry `wanted`: the lines whose pieces differ (every line when nothing is
// known of the editor) wait for their pieces; those in view and a first share of the others
// get them now, the rest in slices while Tk is idle.
void apply_colours(tk::Interp& ip, const tk::Widget& editor,
                   const std::shared_ptr<EditorColours>& colours, LineTags wanted,
                   double ms_budget) {
  auto runs = highlight::lines_to_redo(colours->applied, colours->origins, wanted);
  // The lines known bare stay so while the text is followed line by line.
  const bool keep_bare = colours->origins.tracked() && colours->origins.lines() == wanted.lines();
  // Nothing is known of the editor until the lines to redo are marked.
  colours->origins.lose_track();
  colours->origins.reset(wanted.lines(), keep_bare);
  colours->applied = std::move(wanted);
  for (auto [first, last] : runs)
    for (size_t l = first; l <= last; ++l) colours->origins.set_waiting(l);
  if (runs.empty()) return;
  if (highlight::colour_waiting(editor, *colours, highlight::lines_in_view(editor), PASS_PIECES,
                                ms_budget))
    highlight::arm_colour_slices(ip, editor, colours);
}

// The editor's whole text, as "get 1.0 end" gives it. Reading a large, densely coloured
// text from Tk costs several frames (each tag boundary is a segment it walks), so only the
// lines touched since the last pass are read when the rest is known.
std::string read_text(const tk::Widget& editor, const EditorColours& colours) {
  if (colours.origins.tracked()) {
    long lines = std::stol(editor.call({"index", "end"}));
    if (lines >= 1 && static_cast<size_t>(lines) == colours.origins.lines()) {
      std::optional<std::string> text = colours.rebuild_text([&](size_t first, size_t last) {
        return editor.call({"get", index_text(first + 1, 0), index_text(last + 2, 0)});
      });
      if (text) return *text;
    }
  }
  return editor.call({"get", "1.0", "end"});
}

// What a pass finds in a copy of the text: the colours it wants and the first error.
struct PassResult {
  std::string code;
  LineTags wanted;
  std::optional<FoundError> error;
};

PassResult lex_and_parse(std::string code, bool is_data, bool validate) {
  PassResult r;
  highlight::LineIndex index(code);
  r.wanted =
      is_data ? data_colours(code, index, validate, r.error) : model_colours(code, index, r.error);
  r.code = std::move(code);
  return r;
}

// Texts from this size on are lexed and parsed on a worker, so the loop keeps answering;
// a smaller text is done within the pass, which then returns with the editor coloured.
constexpr size_t WORKER_BYTES = 128 * 1024;

// Time a worker's result may spend colouring beyond the lines in view when it arrives; the
// rest is done in idle slices.
constexpr double WORKER_APPLY_MS = 6;

// The four passes: data or model, with or without the check.
int pass_kind(bool is_data, bool validate) {
  return (is_data ? 2 : 0) + (validate ? 1 : 0);
}

// Gives the editor what a pass found: the ERROR line, the syntax texts and the colours.
void apply_result(VUZOVU& w, const tk::Widget& editor,
                  const std::shared_ptr<EditorColours>& colours, PassResult result,
                  double ms_budget) {
  editor.call({"tag", "remove", "ERROR", "1.0", "end"});
  std::optional<std::string> message;
  if (result.error) {
    const FoundError& error = *result.error;
    editor.call({"tag", "add", "ERROR", std::to_string(error.line) + ".0",
                 std::to_string(error.line) + ".end"});
    message = highlight::syntax_error_message(error.prefix, error.line, error.text);
  }
  w._last_syntax_error_by_widget[editor.path()] = message;
  w._last_syntax_error = message;
  apply_colours(w.interp(), editor, colours, std::move(result.wanted), ms_budget);
  colours->keep_text(std::move(result.code));
}

// The editor among the window's two whose path is `path`; none once the window closed.
const tk::Widget* editor_of(VUZOVU& w, const std::string& path) {
  for (const tk::Widget* editor : {&w.model_text, &w.data_text})
    if (editor->path() == path) return editor;
  return nullptr;
}

// Starts a worker on `code`; its result reaches the editor unless a newer pass or an edit
// came first (that edit arms a pass of its own).
void start_worker(VUZOVU& w, const tk::Widget& editor,
                  const std::shared_ptr<EditorColours>& colours, std::string code, bool is_data,
                  bool validate) {
  colours->job.cancel();
  colours->lexing = true;
  const unsigned long pass = colours->passes, edits = colours->edits;
  std::weak_ptr<EditorColours> weak = colours;
  std::string path = editor.path();
  auto finish = [weak, pass, edits](auto&& apply) {
    std::shared_ptr<EditorColours> c = weak.lock();
    if (!c || c->passes != pass) return;
    c->lexing = false;
    if (c->edits != edits) {
      // The text changed meanwhile: the result is stale, and the next pass runs afresh.
      c->passed_kind = -1;
      return;
    }
    apply(c);
  };
  colours->job = w._jobs.start(
      "highlight " + path,
      [code = std::move(code), is_data, validate](const tk::JobContext&) mutable {
        return lex_and_parse(std::move(code), is_data, validate);
      },
      [&w, path, finish](PassResult result) mutable {
        finish([&](const std::shared_ptr<EditorColours>& c) {
          const tk::Widget* editor = editor_of(w, path);
          if (!editor || !editor->exists()) return;
          try {
            apply_result(w, *editor, c, std::move(result), WORKER_APPLY_MS);
            const tk::Widget& selected =
                w.editor_notebook.call({"index", w.editor_notebook.call({"select"})}) == "0"
                    ? w.model_text
                    : w.data_text;
            if (selected == *editor) w._update_caret_position(*editor);
          } catch (const std::exception& e) {
            c->origins.lose_track();
            c->passed_kind = -1;
            std::cerr << "Exception in highlight pass\n" << base::describe(e) << std::endl;
          }
        });
      },
      [finish](std::exception_ptr failure) mutable {
        finish([&](const std::shared_ptr<EditorColours>& c) {
          c->passed_kind = -1;
          try {
            std::rethrow_exception(failure);
          } catch (const std::exception& e) {
            std::cerr << "Exception in highlight pass\n" << base::describe(e) << std::endl;
          }
        });
      });
}

// A pass reads the text of a large editor (over twice this many lines) in idle slices when
// nothing is known of it (a file just opened) or when edits touched at least this many of its
// lines (a Replace All): reading a large text at once holds the loop for a tenth of a second
// and more.
constexpr long READ_LINES = 5000;
// Lines one `get` of such a read takes, and the time after which a slice of it stops.
constexpr long READ_CHUNK_LINES = 500;
constexpr double READ_SLICE_MS = 5;

// Whether the pass reads the text in slices rather than at once: a large text of which
// nothing is known, or of which edits touched many lines.
bool read_sliced(const tk::Widget& editor, const EditorColours& colours) {
  long lines = std::stol(editor.call({"index", "end"}));
  if (lines <= 2 * READ_LINES) return false;
  if (!colours.origins.tracked() || colours.origins.lines() != static_cast<size_t>(lines))
    return true;
  return colours.origins.touched() >= static_cast<size_t>(READ_LINES);
}

// Reads the editor's text a slice at a time while Tk is idle, then hands it to a worker: the
// lines no edit touched from the text the colours were applied to when that is known, the
// others from the editor. A newer pass or an edit in between stops the reading.
void read_in_slices(VUZOVU& w, const tk::Widget& editor,
                    const std::shared_ptr<EditorColours>& colours, bool is_data, bool validate) {
  struct Reading {
    std::string code;
    long next = 1;  // the first line not read yet
    unsigned long pass = 0, edits = 0;
  };
  colours->lexing = true;
  auto reading = std::make_shared<Reading>();
  reading->pass = colours->passes;
  reading->edits = colours->edits;
  std::weak_ptr<EditorColours> weak = colours;
  std::string path = editor.path();
  auto slice = std::make_shared<std::function<void()>>();
  *slice = [&w, weak, path, reading, is_data, validate, slice_weak = std::weak_ptr(slice)] {
    std::shared_ptr<EditorColours> c = weak.lock();
    std::shared_ptr<std::function<void()>> self = slice_weak.lock();
    if (!c || !self || c->passes != reading->pass) return;
    const tk::Widget* editor = editor_of(w, path);
    c->lexing = false;
    if (!editor || !editor->exists() || w._shutting_down) return;
    try {
      if (c->edits != reading->edits) {
        // The text changed meanwhile: the edit's own pass runs afresh.
        c->passed_kind = -1;
        return;
      }
      const long last = std::stol(editor->call({"index", "end"}));
      const auto t0 = std::chrono::steady_clock::now();
      long to = reading->next;
      do {
        to = reading->next + READ_CHUNK_LINES;
        if (c->origins.tracked() && c->origins.lines() == static_cast<size_t>(last)) {
          c->rebuild_lines(
              static_cast<size_t>(reading->next - 1), static_cast<size_t>(to - 1),
              [&](size_t first, size_t last_line) {
                return editor->call(
                    {"get", index_text(first + 1, 0), index_text(last_line + 2, 0)});
              },
              reading->code);
        } else {
          reading->code +=
              editor->call({"get", std::to_string(reading->next) + ".0",
                            to >= last ? std::string("end") : std::to_string(to) + ".0"});
        }
        reading->next = to;
      } while (
          to < last &&
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() <
              READ_SLICE_MS);
      if (to < last) {
        c->lexing = true;
        w.interp().after_idle([self] { (*self)(); });
        return;
      }
      start_worker(w, *editor, c, std::move(reading->code), is_data, validate);
    } catch (const std::exception& e) {
      c->origins.lose_track();
      c->passed_kind = -1;
      std::cerr << "Exception in highlight pass\n" << base::describe(e) << std::endl;
    }
  };
  colours->reading = slice;
  w.interp().after_idle([slice] { (*slice)(); });
}

}  // namespace

void HighlightPart::highlight(const tk::Widget& text_widget, bool is_data, bool validate) {
  if (!validate && !is_data) return;
  std::shared_ptr<EditorColours>& colours = _highlight_colours[text_widget.path()];
  if (!colours) colours = std::make_shared<EditorColours>();
  const int kind = pass_kind(is_data, validate);
  if (colours->passed_kind == kind && colours->passed_edits == colours->edits &&
      colours->origins.tracked()) {
    // The same pass over the same text (a file opened and its tab selected, a theme
    // switched): it would find what the last one found.
    auto found = _last_syntax_error_by_widget.find(text_widget.path());
    _last_syntax_error = found == _last_syntax_error_by_widget.end() ? std::nullopt : found->second;
    return;
  }
  ++colours->passes;
  colours->reading.reset();
  colours->job.cancel();
  colours->lexing = false;
  colours->passed_kind = kind;
  colours->passed_edits = colours->edits;
  try {
    if (read_sliced(text_widget, *colours)) {
      read_in_slices(window(), text_widget, colours, is_data, validate);
      return;
    }
    std::string code = read_text(text_widget, *colours);
    if (code.size() >= WORKER_BYTES) {
      start_worker(window(), text_widget, colours, std::move(code), is_data, validate);
      return;
    }
    apply_result(window(), text_widget, colours, lex_and_parse(std::move(code), is_data, validate),
                 std::numeric_limits<double>::infinity());
  } catch (const std::exception& e) {
    // The pass stops; the editor keeps its text, and the next pass redoes every line.
    colours->origins.lose_track();
    colours->passed_kind = -1;
    std::cerr << "Exception in highlight pass\n" << base::describe(e) << std::endl;
  }
}

std::string HighlightPart::_index_from_pos(const std::string& text, long pos) {
  return highlight::index_from_pos(text, pos);
}
