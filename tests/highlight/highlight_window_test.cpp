// Highlighting in the real window: the tags of both editors, the debounced passes, the error
// line and the caret and syntax segments of the status bar.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <random>

#include "highlight/line_tags.hpp"
#include "highlight/syntax_message.hpp"
#include "tests/support/window_fixture.hpp"

using corvane_test::WindowTest;

namespace {

const char* const VALID_MODEL =
    "int n = 3;\n"
    "dvar float+ x[1..n];\n"
    "// a comment\n"
    "minimize sum(i in 1..n) x[i];\n"
    "subject to {\n"
    "  x[1] >= 2;\n"
    "}\n";

// Lexes, but the declaration on line 3 lacks its name.
const char* const PARSER_ERROR_MODEL =
    "int n = 3;\n"
    "dvar float+ x[1..n];\n"
    "int = 4;\n"
    "minimize x[1];\n";

// The texts of a Tcl list.
std::vector<std::string> texts(const tk::Obj& list) {
  std::vector<std::string> out;
  std::optional<std::vector<tk::Obj>> items = tk::list_elements(list);
  for (const tk::Obj& item : items.value()) out.push_back(item.str());
  return out;
}

class Highlighting : public WindowTest {
 protected:
  std::vector<std::string> ranges(const tk::Widget& editor, const std::string& tag) {
    return texts(editor.call_obj({"tag", "ranges", tag}));
  }
  // Every token tag's ranges, for comparing two colourings.
  std::map<std::string, std::vector<std::string>> colours(const tk::Widget& editor) {
    std::map<std::string, std::vector<std::string>> out;
    for (const auto& [kind, colour] : TOKEN_COLORS) {
      auto r = ranges(editor, kind);
      if (!r.empty()) out[kind] = r;
    }
    return out;
  }
  std::optional<std::string> stored(const tk::Widget& editor) {
    auto it = win()._last_syntax_error_by_widget.find(editor.path());
    return it == win()._last_syntax_error_by_widget.end() ? std::nullopt : it->second;
  }
  std::string timer(const tk::Widget& editor, const char* kind) {
    auto it = win()._highlight_after_ids.find({editor.path(), kind});
    return it == win()._highlight_after_ids.end() ? "" : it->second;
  }
  // Types one key into an editor as a user does: the key press edits, the release is the hook.
  void type(const tk::Widget& editor, const std::string& keysym) {
    press(editor, "<KeyPress-" + keysym + ">");
    ip().call({"event", "generate", editor.path(), "<KeyRelease-" + keysym + ">"});
    pump();
  }
};

TEST_F(Highlighting, TagsFollowTheTableWithErrorLastAndItsColours) {
  for (const tk::Widget* editor : {&win().model_text, &win().data_text}) {
    std::vector<std::string> names = texts(editor->call_obj({"tag", "names"}));
    std::vector<std::string> ours;
    for (const std::string& n : names)
      if (n != "sel") ours.push_back(n);
    ASSERT_EQ(ours.size(), TOKEN_COLORS.size() + 1);
    for (size_t i = 0; i < TOKEN_COLORS.size(); ++i) {
      EXPECT_EQ(ours[i], TOKEN_COLORS[i].first);
      EXPECT_EQ(editor->call({"tag", "cget", ours[i], "-foreground"}), TOKEN_COLORS[i].second);
    }
    EXPECT_EQ(names.back(), "ERROR");
    EXPECT_EQ(editor->call({"tag", "cget", "ERROR", "-background"}), "#e06c75");
  }
  EXPECT_NE(win().model_text.call({"tag", "cget", "COMMENT", "-font"}), "");
  EXPECT_EQ(win().data_text.call({"tag", "cget", "COMMENT", "-font"}), "");
}

TEST_F(Highlighting, ModelColoursWaitForTheValidateDelay) {
  const tk::Widget& model = win().model_text;
  set_text(model, VALID_MODEL);
  auto typed = std::chrono::steady_clock::now();
  win()._on_text_change(model, false);
  pump();
  EXPECT_TRUE(ranges(model, "NAME").empty());
  EXPECT_TRUE(timer(model, "fast").empty());
  ASSERT_FALSE(timer(model, "validate").empty());

  ASSERT_TRUE(pump_until([&] { return !ranges(model, "DVAR").empty(); }));
  // Tk times its timers on the wall clock, this test on the steady one: the two may differ by
  // a fraction of a millisecond over the delay, so a few are allowed.
  EXPECT_GE(std::chrono::steady_clock::now() - typed, std::chrono::milliseconds(795));
  EXPECT_EQ(ranges(model, "DVAR"), (std::vector<std::string>{"2.0", "2.4"}));
  EXPECT_EQ(ranges(model, "INT"), (std::vector<std::string>{"1.0", "1.3"}));
  EXPECT_EQ(ranges(model, "COMMENT"), (std::vector<std::string>{"3.0", "3.12"}));
  EXPECT_EQ(ranges(model, "MINIMIZE"), (std::vector<std::string>{"4.0", "4.8"}));
  EXPECT_EQ(ranges(model, "SUBJECT_TO"), (std::vector<std::string>{"5.0", "5.10"}));
  EXPECT_TRUE(ranges(model, "ERROR").empty());
  EXPECT_EQ(stored(model), std::nullopt);
  EXPECT_EQ(win().status_syntax_var.get(), "Syntax OK");
}

TEST_F(Highlighting, LexerErrorLeavesOnlyTheErrorLineParserErrorKeepsColours) {
  const tk::Widget& model = win().model_text;
  set_text(model, "int n = 3;\nfloat y = 2;\nint k = 4 $ 2;\n");
  win().highlight(model);
  EXPECT_TRUE(colours(model).empty());
  EXPECT_EQ(ranges(model, "ERROR"), (std::vector<std::string>{"3.0", "3.14"}));
  ASSERT_TRUE(stored(model));
  EXPECT_EQ(stored(model)->rfind("Lexer Error on line 3: ", 0), 0u) << *stored(model);
  EXPECT_EQ(win()._last_syntax_error, stored(model));

  set_text(model, PARSER_ERROR_MODEL);
  win().highlight(model);
  EXPECT_EQ(ranges(model, "DVAR"), (std::vector<std::string>{"2.0", "2.4"}));
  EXPECT_EQ(ranges(model, "ERROR"), (std::vector<std::string>{"3.0", "3.8"}));
  ASSERT_TRUE(stored(model));
  EXPECT_EQ(stored(model)->rfind("Parser Error on line 3: Expected a name", 0), 0u);

  model.call({"mark", "set", "insert", "3.2"});
  win()._update_caret_position(model);
  EXPECT_EQ(win().status_syntax_var.get(), *stored(model));
  EXPECT_EQ(win().status_caret_var.get(), "Ln 3, Col 2");

  // Both flags false: nothing changes.
  model.call({"insert", "end", "\n$"});
  win().highlight(model, false, false);
  EXPECT_EQ(ranges(model, "ERROR").size(), 2u);
  EXPECT_TRUE(stored(model));
}

TEST_F(Highlighting, DataQuickPassClearsTheErrorAndValidationBringsItBack) {
  const tk::Widget& data = win().data_text;
  win().editor_notebook.call({"select", win().data_frame.path()});
  pump();
  set_text(data, "param n = 3;\nset S = {1 2;\nx12 = 1.2.3;\n");
  win().highlight(data, true);
  ASSERT_EQ(ranges(data, "ERROR").size(), 2u);
  ASSERT_TRUE(stored(data));
  EXPECT_EQ(ranges(data, "PARAM"), (std::vector<std::string>{"1.0", "1.5"}));
  EXPECT_EQ(ranges(data, "SET"), (std::vector<std::string>{"2.0", "2.3"}));
  EXPECT_EQ(ranges(data, "NUMBER"),
            (std::vector<std::string>{"1.10", "1.11", "2.9", "2.10", "2.11", "2.12", "3.1", "3.3",
                                      "3.6", "3.9", "3.10", "3.11"}));

  win()._on_text_change(data, true);
  std::string fast = timer(data, "fast"), validate = timer(data, "validate");
  ASSERT_FALSE(fast.empty());
  ASSERT_FALSE(validate.empty());
  ASSERT_TRUE(pump_until([&] { return !ip().timer_pending(fast); }));
  EXPECT_TRUE(ip().timer_pending(validate));
  EXPECT_TRUE(ranges(data, "ERROR").empty());
  EXPECT_EQ(stored(data), std::nullopt);
  EXPECT_EQ(ranges(data, "PARAM").size(), 2u);
  EXPECT_EQ(win().status_syntax_var.get(), "Syntax OK");

  ASSERT_TRUE(pump_until([&] { return !ip().timer_pending(validate); }));
  EXPECT_EQ(ranges(data, "ERROR").size(), 2u);
  ASSERT_TRUE(stored(data));
  EXPECT_NE(win().status_syntax_var.get(), "Syntax OK");
}

TEST_F(Highlighting, ALineBreakAboveTheErrorMovesTheReportedLine) {
  const tk::Widget& model = win().model_text;
  set_text(model, PARSER_ERROR_MODEL);
  win().highlight(model);
  model.call({"mark", "set", "insert", "1.0"});
  type(model, "Return");
  EXPECT_EQ(ranges(model, "ERROR"), (std::vector<std::string>{"4.0", "4.8"}));
  EXPECT_EQ(win().status_syntax_var.get(), "Syntax Error on line 4");
  EXPECT_EQ(win().status_caret_var.get(), "Ln 2, Col 0");
  // The validation pass names the new line itself.
  ASSERT_TRUE(pump_until(
      [&] { return stored(model) && stored(model)->find("line 4:") != std::string::npos; }));
  EXPECT_EQ(win().status_syntax_var.get().rfind("Parser Error on line 4: ", 0), 0u);
}

TEST_F(Highlighting, LineTwelveIsNotTakenForLineOne) {
  const tk::Widget& model = win().model_text;
  std::string text;
  for (int i = 1; i <= 11; ++i) text += "int a" + std::to_string(i) + " = 1;\n";
  text += "int = 4;\n";
  set_text(model, text);
  win().highlight(model);
  ASSERT_EQ(ranges(model, "ERROR"), (std::vector<std::string>{"12.0", "12.8"}));
  model.call({"delete", "1.0", "12.0"});
  model.call({"mark", "set", "insert", "1.0"});
  win()._update_caret_position(model);
  EXPECT_EQ(win().status_syntax_var.get(), "Syntax Error on line 1");
}

TEST_F(Highlighting, CaretStatusTexts) {
  const tk::Widget& model = win().model_text;
  set_text(model, "0123456789\nx\n");
  model.call({"mark", "set", "insert", "1.10"});
  win()._update_caret_position(model);
  EXPECT_EQ(win().status_caret_var.get(), "Ln 1, Col 10");
  EXPECT_EQ(win().status_syntax_var.get(), "Syntax OK");

  // A stored message but no ERROR range: "Syntax OK".
  win()._last_syntax_error_by_widget[model.path()] = "Parser Error on line 1: x";
  win()._update_caret_position(model);
  EXPECT_EQ(win().status_syntax_var.get(), "Syntax OK");

  // An ERROR range over two lines; the caret elsewhere shows the topmost; hints are cut.
  win()._last_syntax_error_by_widget[model.path()] = "Parser Error on line 2: bad Hint: fix it";
  model.call({"tag", "add", "ERROR", "1.5", "2.1"});
  model.call({"mark", "set", "insert", "3.0"});
  win()._update_caret_position(model);
  EXPECT_EQ(win().status_syntax_var.get(), "Syntax Error on line 1");
  model.call({"mark", "set", "insert", "2.0"});
  win()._update_caret_position(model);
  EXPECT_EQ(win().status_syntax_var.get(), "Parser Error on line 2: bad");

  // A destroyed editor.
  tk::Widget gone = tk::make(ip(), "text", ".gone");
  ip().call({"destroy", ".gone"});
  win()._update_caret_position(gone);
  EXPECT_EQ(win().status_caret_var.get(), "Ln 1, Col 0");
  EXPECT_EQ(win().status_syntax_var.get(), "Syntax OK");
}

TEST_F(Highlighting, ClosingWithPassesPendingRunsNothingAfterwards) {
  set_text(win().model_text, PARSER_ERROR_MODEL);
  set_text(win().data_text, "param n = 3;\n");
  win()._on_text_change(win().model_text, false);
  win()._on_text_change(win().data_text, true);
  std::vector<std::string> ids = {timer(win().model_text, "validate"),
                                  timer(win().data_text, "fast"),
                                  timer(win().data_text, "validate")};
  for (const auto& id : ids) ASSERT_TRUE(ip().timer_pending(id));
  win()._on_close();
  for (const auto& id : ids) EXPECT_FALSE(ip().timer_pending(id));
  EXPECT_TRUE(win()._highlight_after_ids.empty());
  // The hook still arms nothing.
  win()._schedule_highlight(win().model_text, false);
  EXPECT_TRUE(win()._highlight_after_ids.empty());
}

// Many edits of every kind, each followed by a pass: the colours the editor carries always
// equal those of a pass that redoes every line.
TEST_F(Highlighting, EditedLinesAloneAreRedoneAndTheResultEqualsAFullPass) {
  const tk::Widget& model = win().model_text;
  std::string text =
      corvane_test::read_file(std::string(CORVANE_SOURCE_DIR) + "/examples/transport.mod");
  set_text(model, text);
  win().highlight(model);
  std::mt19937 random(14);
  const std::vector<std::string> inserts = {
      "x", "\n", "// ", "/*", "*/", "\"", ";", "é", "\xF0\x9F\x98\x80", "dvar ", "1..3"};
  for (int round = 0; round < 60; ++round) {
    long lines = std::stol(model.call({"index", "end"}));
    std::string at = std::to_string(random() % lines + 1) + "." + std::to_string(random() % 12);
    switch (random() % 5) {
      case 0:
      case 1:
        model.call({"insert", at, inserts[random() % inserts.size()]});
        break;
      case 2:
        model.call({"delete", at});
        break;
      case 3:
        model.call({"delete", at, at + " + " + std::to_string(random() % 40) + " chars"});
        break;
      default:
        model.call({"edit", "separator"});
        try {
          model.call({"edit", "undo"});
        } catch (const tk::TclError&) {
        }
    }
    win().highlight(model);
    ASSERT_EQ(win()._highlight_colours[model.path()]->text, model.call({"get", "1.0", "end"}))
        << "round " << round;
    auto incremental = colours(model);
    auto error = ranges(model, "ERROR");
    win()._highlight_colours[model.path()]->origins.lose_track();
    win().highlight(model);
    ASSERT_EQ(incremental, colours(model)) << "round " << round;
    ASSERT_EQ(error, ranges(model, "ERROR"));
  }
}

}  // namespace

namespace {

// A model long enough that a pass colours part of it at idle time.
std::string long_model(int groups) {
  std::string text = "dvar float+ x[1..9];\nsubject to {\n";
  for (int i = 0; i < groups; ++i)
    text += "  // group " + std::to_string(i) + "\n  c" + std::to_string(i) + ": x[" +
            std::to_string(i % 9 + 1) + "] + 2.5 * x[1] >= " + std::to_string(i) + ";\n";
  return text + "}\n";
}

bool slices_pending(VUZOVU& w, const tk::Widget& editor) {
  return w._highlight_colours[editor.path()]->slices_armed;
}

}  // namespace

// A large model: the lines in view are coloured when the pass returns, the rest once the loop
// has idled; edits while lines still wait are followed, and the end result equals a pass that
// redoes every line.
TEST_F(Highlighting, LargeModelIsColouredInSlicesFromTheViewAndEqualsAFullPass) {
  const tk::Widget& model = win().model_text;
  set_text(model, long_model(1500));
  model.call({"see", "1500.0"});
  win().highlight(model);
  ASSERT_TRUE(slices_pending(win(), model));
  long top = std::stol(model.call({"index", "@0,0"}));
  std::string first_name =
      model.call({"search", "-regexp", "c[0-9]+:", std::to_string(top) + ".0", "end"});
  ASSERT_FALSE(first_name.empty());
  EXPECT_NE(model.call({"tag", "names", first_name}), "");

  // Edits while lines wait: lines added at the top, a line removed near the end.
  model.call({"insert", "1.0", "int n = 3;\nint m = 4;\n"});
  model.call({"delete", "2990.0", "2991.0"});
  ASSERT_TRUE(pump_until([&] { return !slices_pending(win(), model); }, 60000));
  win().highlight(model);
  ASSERT_TRUE(pump_until([&] { return !slices_pending(win(), model); }, 60000));
  auto sliced = colours(model);
  EXPECT_FALSE(sliced["COMMENT"].empty());

  win()._highlight_colours[model.path()]->origins.lose_track();
  win().highlight(model);
  ASSERT_TRUE(pump_until([&] { return !slices_pending(win(), model); }, 60000));
  EXPECT_EQ(sliced, colours(model));
  EXPECT_EQ(ranges(model, "INT").size(), 4u);
}

namespace {

unsigned long passes_of(VUZOVU& w, const tk::Widget& editor) {
  return w._highlight_colours[editor.path()]->passes;
}

bool colouring_busy(VUZOVU& w, const tk::Widget& editor) {
  return w._highlight_colours[editor.path()]->busy();
}

}  // namespace

// Opening a file colours it once (the open and the tab selected after it do not both pass);
// a theme switch changes the tag colours only; a pass skipped over an unchanged text still
// leaves its editor's syntax text as the latest one.
TEST_F(Highlighting, OpenAndThemeSwitchPassOnceOverAnUnchangedText) {
  const tk::Widget& model = win().model_text;
  const tk::Widget& data = win().data_text;
  corvane_test::write_file(workspace_->path("broken.mod"), PARSER_ERROR_MODEL);
  dialogs().answer("tk_getOpenFile", workspace_->path("broken.mod"));
  const unsigned long before = passes_of(win(), model);
  menu_invoke("File", "Open Model...");
  ASSERT_EQ(model.call({"get", "1.0", "end-1c"}), PARSER_ERROR_MODEL);
  EXPECT_EQ(passes_of(win(), model), before + 1);
  EXPECT_EQ(ranges(model, "ERROR"), (std::vector<std::string>{"3.0", "3.8"}));
  const std::optional<std::string> model_error = stored(model);
  ASSERT_TRUE(model_error);
  auto coloured = colours(model);

  // Another editor's pass takes the latest syntax text; the model's skipped pass gives its own
  // back.
  data.call({"insert", "1.0", "n = 3;\n"});
  win().highlight(data, true);
  EXPECT_EQ(win()._last_syntax_error, std::nullopt);
  win().highlight(model);
  EXPECT_EQ(passes_of(win(), model), before + 1);
  EXPECT_EQ(win()._last_syntax_error, model_error);

  const unsigned long data_passes = passes_of(win(), data);
  for (const char* theme : {"darkly", "flatly"}) {
    win().set_theme(theme);
    EXPECT_EQ(passes_of(win(), model), before + 1) << theme;
    EXPECT_EQ(passes_of(win(), data), data_passes) << theme;
    EXPECT_EQ(colours(model), coloured) << theme;
    EXPECT_EQ(ranges(model, "ERROR"), (std::vector<std::string>{"3.0", "3.8"})) << theme;
    for (const auto& [kind, colour] : TOKEN_COLORS)
      EXPECT_EQ(model.call({"tag", "cget", kind, "-foreground"}), colour) << theme;
  }
  EXPECT_NE(win().status_syntax_var.get().find("line 3"), std::string::npos);

  // An edit, even one that puts the same text back, makes the next pass run.
  model.call({"insert", "1.0", "x"});
  model.call({"delete", "1.0"});
  win().highlight(model);
  EXPECT_EQ(passes_of(win(), model), before + 2);
  EXPECT_EQ(colours(model), coloured);
}

// A large model is lexed and parsed on a worker: the loop runs meanwhile, and the result marks
// the error line, gives the status its text and colours like a pass that redoes every line.
TEST_F(Highlighting, LargeModelIsLexedOnAWorkerWithTheSameResult) {
  const tk::Widget& model = win().model_text;
  std::string text = long_model(5000) + "int = 4;\n";
  ASSERT_GE(text.size(), 128u * 1024u);
  const long error_line = std::count(text.begin(), text.end(), '\n');
  set_text(model, text);
  win().highlight(model);
  EXPECT_TRUE(win()._highlight_colours[model.path()]->lexing);
  ASSERT_TRUE(pump_until([&] { return !colouring_busy(win(), model); }, 120000));
  const std::string line = std::to_string(error_line);
  EXPECT_EQ(ranges(model, "ERROR"), (std::vector<std::string>{line + ".0", line + ".8"}));
  ASSERT_TRUE(stored(model));
  EXPECT_TRUE(highlight::names_line(*stored(model), error_line)) << *stored(model);
  EXPECT_NE(win().status_syntax_var.get().find("line " + line), std::string::npos)
      << win().status_syntax_var.get();
  EXPECT_EQ(ranges(model, "DVAR"), (std::vector<std::string>{"1.0", "1.4"}));
  auto coloured = colours(model);
  EXPECT_FALSE(coloured["COMMENT"].empty());

  win()._highlight_colours[model.path()]->origins.lose_track();
  win().highlight(model);
  ASSERT_TRUE(pump_until([&] { return !colouring_busy(win(), model); }, 120000));
  EXPECT_EQ(colours(model), coloured);
}

// An edit made while the worker lexes makes its result stale: it is dropped, and the next
// pass marks the error where it now is.
TEST_F(Highlighting, AnEditWhileTheWorkerLexesDropsItsResult) {
  const tk::Widget& model = win().model_text;
  std::string text = long_model(5000) + "int = 4;\n";
  const long error_line = std::count(text.begin(), text.end(), '\n');
  set_text(model, text);
  win().highlight(model);
  ASSERT_TRUE(win()._highlight_colours[model.path()]->lexing);
  model.call({"insert", "1.0", "int k = 1;\n"});
  ASSERT_TRUE(pump_until([&] { return !colouring_busy(win(), model); }, 120000));
  EXPECT_TRUE(ranges(model, "ERROR").empty());

  win().highlight(model);
  ASSERT_TRUE(pump_until([&] { return !colouring_busy(win(), model); }, 120000));
  const std::string line = std::to_string(error_line + 1);
  EXPECT_EQ(ranges(model, "ERROR"), (std::vector<std::string>{line + ".0", line + ".8"}));
  EXPECT_EQ(ranges(model, "INT").front(), "1.0");
}

// After edits that touched many lines of a large coloured model (a Replace All), the pass
// reads the text in idle slices instead of at once; after a small edit it reads at once. The
// text it lexed is the widget's, and its colours equal a pass that redoes every line.
TEST_F(Highlighting, AfterEditsOfManyLinesTheLargeTextIsReadInSlices) {
  const tk::Widget& model = win().model_text;
  const std::string text = long_model(6000);
  set_text(model, text);
  win().highlight(model);
  ASSERT_TRUE(pump_until([&] { return !colouring_busy(win(), model); }, 120000));
  std::string renamed = text;
  for (size_t at = renamed.find("group"); at != std::string::npos;
       at = renamed.find("group", at + 1))
    renamed.replace(at, 5, "bunch");

  struct Case {
    const char* edit;
    std::function<void()> make;
    bool sliced;
  };
  const Case cases[] = {
      {"every line replaced",
       [&] {
         model.call({"replace", "1.0", "end-1c", renamed});
       },
       true},
      {"one line typed",
       [&] {
         model.call({"insert", "5.2", "q"});
       },
       false},
      {"the middle replaced, both ends kept",
       [&] {
         model.call({"replace", "100.0", "6000.0", text.substr(0, text.size() / 2)});
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edit);
    c.make();
    win().highlight(model);
    EXPECT_EQ(win()._highlight_colours[model.path()]->reading != nullptr, c.sliced);
    ASSERT_TRUE(pump_until([&] { return !colouring_busy(win(), model); }, 120000));
    EXPECT_EQ(win()._highlight_colours[model.path()]->text, model.call({"get", "1.0", "end"}));
    auto coloured = colours(model);
    EXPECT_FALSE(coloured["COMMENT"].empty());
    win()._highlight_colours[model.path()]->origins.lose_track();
    win().highlight(model);
    ASSERT_TRUE(pump_until([&] { return !colouring_busy(win(), model); }, 120000));
    EXPECT_EQ(colours(model), coloured);
  }
}
