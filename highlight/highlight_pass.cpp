// The highlight pass: colours one editor by its tokens (model) or by keywords and numbers
// (data), checks it with the modelling core's lexer and parser, and marks the first error's
// line with ERROR. Only the lines whose colours changed since the last pass are redone, those
// in view at once and the others in slices while Tk is idle.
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
                   const std::shared_ptr<EditorColours>& colours, LineTags wanted) {
  auto runs = highlight::lines_to_redo(colours->applied, colours->origins, wanted);
  // Nothing is known of the editor until the lines to redo are marked.
  colours->origins.lose_track();
  colours->origins.reset(wanted.lines());
  colours->applied = std::move(wanted);
  for (auto [first, last] : runs)
    for (size_t l = first; l <= last; ++l) colours->origins.set_waiting(l);
  if (runs.empty()) return;
  if (highlight::colour_waiting(editor, *colours, highlight::lines_in_view(editor), PASS_PIECES,
                                std::numeric_limits<double>::infinity()))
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

}  // namespace

void VUZOVU::highlight(const tk::Widget& text_widget, bool is_data, bool validate) {
  if (!validate && !is_data) return;
  std::shared_ptr<EditorColours>& colours = _highlight_colours[text_widget.path()];
  if (!colours) colours = std::make_shared<EditorColours>();
  try {
    text_widget.call({"tag", "remove", "ERROR", "1.0", "end"});
    std::string code = read_text(text_widget, *colours);
    highlight::LineIndex index(code);
    _last_syntax_error_by_widget[text_widget.path()] = std::nullopt;
    _last_syntax_error = std::nullopt;

    std::optional<FoundError> error;
    LineTags wanted =
        is_data ? data_colours(code, index, validate, error) : model_colours(code, index, error);
    if (error) {
      text_widget.call({"tag", "add", "ERROR", std::to_string(error->line) + ".0",
                        std::to_string(error->line) + ".end"});
      std::string message =
          highlight::syntax_error_message(error->prefix, error->line, error->text);
      _last_syntax_error_by_widget[text_widget.path()] = message;
      _last_syntax_error = message;
    }
    apply_colours(*tk_, text_widget, colours, std::move(wanted));
    colours->keep_text(std::move(code));
  } catch (const std::exception& e) {
    // The pass stops; the editor keeps its text, and the next pass redoes every line.
    colours->origins.lose_track();
    std::cerr << "Exception in highlight pass\n" << base::describe(e) << std::endl;
  }
}

std::string VUZOVU::_index_from_pos(const std::string& text, long pos) {
  return highlight::index_from_pos(text, pos);
}
