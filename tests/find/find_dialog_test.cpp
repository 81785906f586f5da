// The Find and Replace dialog under a real window: opening and the lock, the keys, Next and
// Prev, Replace and Replace All with their undo, hostile input and closing.
#include <gtest/gtest.h>

#include <functional>

#include "find/find_replace_dialog.hpp"
#include "find/text_mirror.hpp"
#include "tests/editors/editors_fixture.hpp"
#include "tests/support/busy_cpu.hpp"

using corvane_test::EditorsTest;

namespace {

class FindDialog : public EditorsTest {
 protected:
  static std::vector<std::string> items(const tk::Obj& list) {
    std::vector<std::string> out;
    for (const tk::Obj& item : tk::list_elements(list).value_or(std::vector<tk::Obj>{}))
      out.push_back(item.str());
    return out;
  }
  tk::Widget open_dialog(const std::string& menu_entry = "Find...") {
    menu_invoke("Edit", menu_entry);
    return win()._find_replace_dialog;
  }
  tk::Widget part(const std::string& name) {
    return tk::Widget(ip(), win()._find_replace_dialog.path() + "." + name);
  }
  void type_into(const std::string& entry, const std::string& text) {
    part(entry).call({"delete", 0, "end"});
    part(entry).call({"insert", 0, text});
  }
  void click(const std::string& button) {
    part("btn_frame." + button).call({"invoke"});
    pump();
  }
  // The marked hit of an editor as "first-last" in character offsets, "" when none.
  std::string hit(const tk::Widget& editor) {
    std::vector<std::string> r = items(editor.call_obj({"tag", "ranges", "find_match"}));
    if (r.size() != 2) return "";
    return offset(editor, r[0]) + "-" + offset(editor, r[1]);
  }
  std::string offset(const tk::Widget& editor, const std::string& index) {
    std::string n = editor.call({"count", "-chars", "1.0", index});
    return n.empty() ? "0" : n;
  }
  std::string selection(const tk::Widget& editor) {
    std::vector<std::string> r = items(editor.call_obj({"tag", "ranges", "sel"}));
    if (r.size() != 2) return "";
    return offset(editor, r[0]) + "-" + offset(editor, r[1]);
  }
  std::vector<corvane_test::DialogCall> boxes() { return dialogs().calls_of("tk_messageBox"); }
  // Clicks `action` and expects the box of a search stopped by its budget, with nothing marked
  // and the editor's text still `before`.
  void expect_budget_box(const std::string& action, const tk::Widget& editor,
                         const std::string& before) {
    dialogs().clear();
    click(action);
    ASSERT_FALSE(boxes().empty());
    EXPECT_EQ(boxes()[0].option("-title"), "Regex error");
    EXPECT_EQ(boxes()[0].option("-message"), find::SEARCH_BUDGET_MESSAGE);
    EXPECT_EQ(hit(editor), "");
    EXPECT_TRUE(text_of(editor) == before);
  }
  int dialogs_open() {
    int n = 0;
    for (const std::string& child : items(ip().call_obj({"winfo", "children", "."})))
      if (child.find(".find_replace") == 0) ++n;
    return n;
  }
};

TEST_F(FindDialog, OpensGrabbedWithEmptyFieldsAndTheFocusInFind) {
  for (const char* entry : {"Find...", "Replace..."}) {
    SCOPED_TRACE(entry);
    set_text(win().model_text, "maximize profit");
    win().model_text.call({"tag", "add", "sel", "1.0", "1.8"});
    tk::Widget dlg = open_dialog(entry);
    ASSERT_TRUE(dlg.exists());
    EXPECT_EQ(ip().call({"wm", "title", dlg.path()}), "Find and Replace");
    EXPECT_EQ(ip().call({"wm", "transient", dlg.path()}), ".");
    EXPECT_EQ(ip().call({"wm", "resizable", dlg.path()}), "0 0");
    EXPECT_EQ(ip().call({"grab", "current"}), dlg.path());
    ASSERT_TRUE(pump_until([&] { return focused() == part("find_entry").path(); }));
    // Nothing is taken from the selection, and nothing is remembered from the last opening.
    EXPECT_EQ(part("find_entry").call({"get"}), "");
    EXPECT_EQ(part("replace_entry").call({"get"}), "");
    for (const char* box : {"regex_cb", "case_cb"})
      EXPECT_EQ(ip().call({"set", part(box).cget("-variable")}), "0");
    std::vector<std::string> buttons;
    for (const std::string& b :
         items(ip().call_obj({"winfo", "children", dlg.path() + ".btn_frame"})))
      buttons.push_back(tk::Widget(ip(), b).cget("-text"));
    EXPECT_EQ(buttons,
              (std::vector<std::string>{"Prev", "Next", "Replace", "Replace All", "Close"}));
    type_into("find_entry", "leftover");
    part("regex_cb").call({"invoke"});
    click("close");
    EXPECT_FALSE(dlg.exists());
    EXPECT_EQ(ip().call({"grab", "current"}), "");
  }
  EXPECT_TRUE(boxes().empty());
}

TEST_F(FindDialog, RefusedWhileAnOperationRunsWithTheLocksTexts) {
  ASSERT_TRUE(win()._start_foreground_operation({.kind = "solve",
                                                 .label = "Solve Model",
                                                 .header = "Solve: Solving model...",
                                                 .status = "Solving model...",
                                                 .solver_choice = "gurobi"}));
  open_dialog();
  const std::string message =
      "Solve Model is already running. Wait for it to finish before starting Find and Replace.";
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0].option("-title"), "Find and Replace");
  EXPECT_EQ(boxes()[0].option("-message"), message);
  EXPECT_EQ(win().status_var.get(), message);
  EXPECT_EQ(dialogs_open(), 0);
}

TEST_F(FindDialog, ControlFWhileOpenBringsTheSameDialogForward) {
  tk::Widget dlg = open_dialog();
  press(part("replace_entry"), "<Control-f>");
  EXPECT_EQ(dialogs_open(), 1);
  EXPECT_EQ(win()._find_replace_dialog, dlg);
  EXPECT_TRUE(pump_until([&] { return focused() == part("find_entry").path(); }));
  click("close");
  press(win().model_text, "<Control-f>");
  EXPECT_EQ(dialogs_open(), 1);
  EXPECT_TRUE(win()._find_replace_dialog.exists());
}

TEST_F(FindDialog, ReturnWalksForwardAndShiftReturnBackwardWithWrapping) {
  tk::Widget editor = win().model_text;
  set_text(editor, "aaaa");
  open_dialog();
  type_into("find_entry", "aa");
  std::vector<std::string> walk;
  for (int i = 0; i < 3; ++i) {
    press(part("replace_entry"), "<Return>");
    walk.push_back(hit(editor));
  }
  press(part("find_entry"), "<Shift-Return>");
  walk.push_back(hit(editor));
  press(part("find_entry"), "<Shift-Return>");
  walk.push_back(hit(editor));
  EXPECT_EQ(walk, (std::vector<std::string>{"0-2", "2-4", "0-2", "2-4", "0-2"}));
  // The hit is also the selection, the caret sits at its end, and the colour is the mark's.
  EXPECT_EQ(selection(editor), "0-2");
  EXPECT_EQ(editor.call({"index", "insert"}), "1.2");
  EXPECT_EQ(editor.call({"tag", "cget", "find_match", "-background"}), "#ffe58f");
  // Escape does nothing.
  press(part("find_entry"), "<Escape>");
  EXPECT_TRUE(win()._find_replace_dialog.exists());
  EXPECT_TRUE(boxes().empty());
}

// A regular expression's Next is the first match of the scan of the whole text that starts at
// the base or later, whatever pattern found the hit it starts from; Replace follows it.
TEST_F(FindDialog, RegexNextIsAHitOfTheScanOfTheWholeText) {
  tk::Widget editor = win().model_text;
  open_dialog();
  part("regex_cb").call({"invoke"});
  struct Case {
    const char* text;
    const char* first;   // the pattern of the first Next
    const char* second;  // the pattern of the Next after it
    std::string first_hit, second_hit;
  };
  const Case cases[] = {
      // "ject" is where a call of the engine from 3 starts; the scan's hits are whole words.
      {"subject to x", "sub", "\\w+", "0-3", "8-10"},
      // The scan of "aa" over "aaaa" hits 0-2 and 2-4: from 1, the hit is 2-4.
      {"aaaa", "a", "aa", "0-1", "2-4"},
      // The commit ends the scan at its first start: no hit, and the mark stays.
      {"xab", "x", "a*(*COMMIT)b", "0-1", "0-1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    set_text(editor, c.text);
    type_into("find_entry", c.first);
    click("next");
    EXPECT_EQ(hit(editor), c.first_hit);
    type_into("find_entry", c.second);
    click("next");
    EXPECT_EQ(hit(editor), c.second_hit);
  }
  // Replace acts on the hit Next gave, as Replace All acts on every hit of the scan.
  set_text(editor, "subject to x");
  type_into("find_entry", "sub");
  click("next");
  type_into("find_entry", "\\w+");
  type_into("replace_entry", "WORD");
  editor.call({"tag", "remove", "sel", "1.0", "end"});
  click("replace");
  EXPECT_EQ(text_of(editor), "subject WORD x");
  click("replace_all");
  EXPECT_EQ(text_of(editor), "WORD WORD WORD");
  // Next after Next walks the scan and wraps.
  set_text(editor, "ab cd ef");
  std::vector<std::string> walk;
  for (int i = 0; i < 4; ++i) {
    click("next");
    walk.push_back(hit(editor));
  }
  EXPECT_EQ(walk, (std::vector<std::string>{"0-2", "3-5", "6-8", "0-2"}));
  EXPECT_TRUE(boxes().empty());
}

TEST_F(FindDialog, HitsAfterAWideCharacterAndAcrossLinesCoverExactlyTheMatch) {
  tk::Widget editor = win().data_text;
  win().editor_notebook.call({"select", win().data_frame.path()});
  set_text(editor,
           "x\xF0\x9F\x98\x80"
           "ab\nAB then a\xC3\xA9\nz");
  open_dialog();
  part("regex_cb").call({"invoke"});
  type_into("find_entry", "a.");
  std::vector<std::string> covered;
  for (int i = 0; i < 4; ++i) {
    click("next");
    std::vector<std::string> r = items(editor.call_obj({"tag", "ranges", "find_match"}));
    ASSERT_EQ(r.size(), 2u);
    covered.push_back(r[0] + " " + editor.call({"get", r[0], r[1]}));
  }
  EXPECT_EQ(covered, (std::vector<std::string>{"1.3 ab", "2.0 AB", "2.8 a\xC3\xA9", "1.3 ab"}));
  // A match across the line end covers the line end too.
  type_into("find_entry", "b\\nA");
  click("next");
  std::vector<std::string> r = items(editor.call_obj({"tag", "ranges", "find_match"}));
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(editor.call({"get", r[0], r[1]}), "b\nA");
  EXPECT_EQ(win().model_text.call({"tag", "ranges", "find_match"}), "");
}

TEST_F(FindDialog, AnInvalidPatternShowsTheBoxAndKeepsTheMark) {
  tk::Widget editor = win().model_text;
  set_text(editor, "(ab) ab");
  open_dialog();
  type_into("find_entry", "(ab");
  click("next");  // literal text: "(ab" is found as it is
  EXPECT_EQ(hit(editor), "0-3");
  part("regex_cb").call({"invoke"});
  for (const char* action : {"next", "prev", "replace", "replace_all"}) {
    SCOPED_TRACE(action);
    dialogs().clear();
    click(action);
    ASSERT_FALSE(boxes().empty());
    EXPECT_EQ(boxes()[0].option("-title"), "Regex error");
    EXPECT_EQ(boxes()[0].option("-message"), "Invalid regular expression");
    EXPECT_EQ(text_of(editor), "(ab) ab");
  }
}

TEST_F(FindDialog, ARunawayPatternOverALongModelShowsTheBoxAndChangesNothing) {
  tk::Widget editor = win().model_text;
  std::string model;
  // Each start position costs the engine work exponential in the line's length: about 50 s
  // for the whole text, far past the search's budget on any machine. No line matches at the
  // end of the text, so no search can stop early on a hit.
  for (int i = 0; i < 100000; ++i) model += "cost x1 y2 z3 w4 v5;\n";
  model += "end";
  set_text(editor, model);
  const std::string before = text_of(editor);
  open_dialog();
  type_into("find_entry", "(\\w+\\s*)+;$");
  type_into("replace_entry", "gone");
  part("regex_cb").call({"invoke"});
  for (const char* action : {"next", "prev", "replace_all"}) {
    SCOPED_TRACE(action);
    expect_budget_box(action, editor, before);
  }
}

// A generated data file with long lines: a lookahead whose repeat reads to the end of the
// line from every start position, and a lazy repeat in front of one, get the box within the
// budget instead of holding the window (unrefused they took from 10 s to minutes), and change
// nothing; a pattern that starts with a repeat, alone or in a group, reads each line a few
// times and completes, here with no hit and no box.
TEST_F(FindDialog, LongLinesGiveTheBoxOrAResultWithinTheBudget) {
  tk::Widget editor = win().model_text;
  std::string line;
  for (int i = 0; i < 160000; ++i) line += static_cast<char>('a' + i * 7 % 26);
  const std::string hundred_k = line.substr(0, 100000);
  const std::string model = line + "\n" + hundred_k + "\n" + hundred_k + "\n" + hundred_k;
  set_text(editor, model);
  const std::string before = text_of(editor);
  open_dialog();
  type_into("replace_entry", "gone");
  part("regex_cb").call({"invoke"});
  part("case_cb").call({"invoke"});
  for (const char* pattern : {"(?=[a-z]*[01])", "(*NO_JIT)(?=[a-z]*+[01])", "\\w*?(?=[a-z]*[01])",
                              "(\\w*?)(?=[a-z]*[01])"}) {
    type_into("find_entry", pattern);
    for (const char* action : {"next", "replace_all"}) {
      SCOPED_TRACE(std::string(pattern) + ", " + action);
      expect_budget_box(action, editor, before);
    }
  }
  for (const char* pattern : {"[a-z]*[01]", "[^;]*;", ".*[01]", "(\\w+)\\s*="}) {
    type_into("find_entry", pattern);
    for (const char* action : {"next", "replace_all"}) {
      SCOPED_TRACE(std::string(pattern) + ", " + action);
      dialogs().clear();
      click(action);
      EXPECT_TRUE(boxes().empty());
      EXPECT_EQ(hit(editor), "");
      EXPECT_TRUE(text_of(editor) == before);
    }
  }
}

// The search's budget is work, not time: a search that backtracks a little at each of a long
// model's start positions completes while a busy loop takes half of the window's CPU. Its one
// match is the last line (no multi-line mode: only there does ";" end the text).
TEST_F(FindDialog, AValidSearchCompletesWhileABusyLoopSharesTheCpu) {
  tk::Widget editor = win().model_text;
  std::string model;
  for (int i = 0; i < 100000; ++i) model += i ? "\ncost x1 y2 z3;" : "cost x1 y2 z3;";
  set_text(editor, model);
  const std::string expected = model.substr(0, model.size() - 14) + "ok;";
  open_dialog();
  type_into("find_entry", "(\\w+\\s*)+;$");
  type_into("replace_entry", "ok;");
  part("regex_cb").call({"invoke"});
  {
    corvane_test::BusyLoopOnOurCpu busy;
    click("replace_all");
  }
  EXPECT_TRUE(boxes().empty());
  EXPECT_TRUE(text_of(editor) == expected);
}

// A leading option the window sets anyway, or a verb that changes nothing of the work, does
// not make the same search too much work: Replace All over 100,000 lines makes its one
// replacement, as the pattern without them does.
TEST_F(FindDialog, AVerbOrALeadingOptionThatChangesNothingKeepsAValidSearchValid) {
  tk::Widget editor = win().model_text;
  std::string model;
  for (int i = 0; i < 100000; ++i) model += i ? "\ncost x1 y2 z3;" : "cost x1 y2 z3;";
  const std::string expected = model.substr(0, model.size() - 14) + "ok;";
  open_dialog();
  type_into("replace_entry", "ok;");
  part("regex_cb").call({"invoke"});
  for (const char* pattern : {"(*UCP)(\\w+\\s*)+;$", "(\\w+\\s*)+;$(*PRUNE)"}) {
    SCOPED_TRACE(pattern);
    set_text(editor, model);
    type_into("find_entry", pattern);
    dialogs().clear();
    click("replace_all");
    EXPECT_TRUE(boxes().empty());
    EXPECT_TRUE(text_of(editor) == expected);
  }
}

// The "Regex error" box says what happened: a malformed pattern or template is invalid; a
// valid pattern that needs too much work is stopped by the budget. Neither changes the text.
TEST_F(FindDialog, TheRegexErrorBoxSaysWhatHappened) {
  tk::Widget editor = win().model_text;
  set_text(editor, std::string(20000, 'a') + "!");
  const std::string before = text_of(editor);
  open_dialog();
  part("regex_cb").call({"invoke"});
  struct Case {
    const char* name;
    const char* pattern;
    const char* replacement;
    std::vector<const char*> actions;
    const char* message;
  };
  const Case cases[] = {
      {"malformed pattern",
       "(a+",
       "b",
       {"next", "prev", "replace", "replace_all"},
       "Invalid regular expression"},
      {"runaway pattern",
       "(a+)+$",
       "b",
       {"next", "prev", "replace", "replace_all"},
       find::SEARCH_BUDGET_MESSAGE},
      {"template with a group the pattern lacks",
       "a+!",
       "\\1",
       {"replace_all"},
       "Invalid regular expression"},
  };
  for (const Case& c : cases) {
    type_into("find_entry", c.pattern);
    type_into("replace_entry", c.replacement);
    for (const char* action : c.actions) {
      SCOPED_TRACE(std::string(c.name) + ", " + action);
      dialogs().clear();
      click(action);
      ASSERT_EQ(boxes().size(), 1u);
      EXPECT_EQ(boxes()[0].option("-title"), "Regex error");
      EXPECT_EQ(boxes()[0].option("-message"), c.message);
      EXPECT_EQ(hit(editor), "");
      EXPECT_TRUE(text_of(editor) == before);
    }
  }
}

// Patterns that recurse into the whole pattern or hold a backtracking verb find, by Next, Prev,
// Replace and Replace All, what they find as written, however much work the positions before
// their hits took, and show no box.
TEST_F(FindDialog, RecursionAndVerbsFindWhatThePatternFinds) {
  tk::Widget editor = win().model_text;
  std::string pairs;
  for (int i = 0; i < 40; ++i) pairs += "ab";
  struct Case {
    const char* pattern;
    std::string text;
    std::string next, prev;  // the hits Next and Prev mark from the top
    std::string one;         // Replace of Next's hit by "[\g<0>]"
    std::string all;         // Replace All
  };
  const std::string parens(30, '(');
  const Case cases[] = {
      {"\\((?:[^()]++|(?R))*\\)", "(((((((((( ((y)) sum(x(i)) ", "11-16", "20-26",
       "(((((((((( [((y))] sum(x(i)) ", "(((((((((( [((y))] sum[(x(i))] "},
      {"\\((?:[^()]|(?R))*\\)", parens + "x (a(b)c)", "32-39", "32-39", parens + "x [(a(b)c)]",
       parens + "x [(a(b)c)]"},
      {"(\\w)(?:(?R)|\\w?)\\1", "abcdefghijklmnopqrstuvwxyz abcba", "27-32", "27-32",
       "abcdefghijklmnopqrstuvwxyz [abcba]", "abcdefghijklmnopqrstuvwxyz [abcba]"},
      {"(?:a|b)*x|(?:a|b)*(*PRUNE)c", pairs + " abc", "81-84", "81-84", pairs + " [abc]",
       pairs + " [abc]"},
  };
  open_dialog();
  part("regex_cb").call({"invoke"});
  part("case_cb").call({"invoke"});
  type_into("replace_entry", "[\\g<0>]");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    type_into("find_entry", c.pattern);
    set_text(editor, c.text);
    click("prev");
    EXPECT_EQ(hit(editor), c.prev);
    set_text(editor, c.text);
    click("next");
    EXPECT_EQ(hit(editor), c.next);
    click("replace");
    EXPECT_EQ(text_of(editor), c.one);
    set_text(editor, c.text);
    click("replace_all");
    EXPECT_EQ(text_of(editor), c.all);
    EXPECT_TRUE(boxes().empty());
  }
}

TEST_F(FindDialog, ReplaceAllIsOneEditThatTheDialogsKeysUndoAndRedo) {
  tk::Widget editor = win().model_text;
  editor.call({"insert", "1.0", "banana"});
  editor.call({"edit", "separator"});
  open_dialog();
  type_into("find_entry", "a");
  type_into("replace_entry", "aa");
  click("next");
  click("replace_all");
  EXPECT_EQ(text_of(editor), "baanaanaa");
  EXPECT_EQ(hit(editor), "");
  EXPECT_EQ(selection(editor), "");
  press(part("find_entry"), "<Control-z>");
  EXPECT_EQ(text_of(editor), "banana");
  press(part("replace_entry"), "<Control-y>");
  EXPECT_EQ(text_of(editor), "baanaanaa");
  // A capital Z without Shift (Caps Lock) undoes; a generated "Z" always carries Shift, so
  // its binding is run as Tk would run it.
  ip().call({"catch", ip().call({"bind", win()._find_replace_dialog.path(), "<Control-Z>"})});
  EXPECT_EQ(text_of(editor), "banana");
  press(part("find_entry"), "<Control-Shift-Z>");
  EXPECT_EQ(text_of(editor), "baanaanaa");
  // The entries have no undo of their own: the editor's edit was undone, the entry kept.
  EXPECT_EQ(part("find_entry").call({"get"}), "a");
}

TEST_F(FindDialog, ReplaceAllModes) {
  struct Case {
    const char* name;
    std::string text, find, replace;
    bool regex, case_sensitive;
    std::string expected;
    bool error_box;
  };
  const Case cases[] = {
      {"template text taken literally", "x X", "x", "\\1", false, false, "\\1 \\1", false},
      {"unknown group", "x X", "x", "\\1", true, false, "x X", true},
      {"empty matches", "abxd", "x*", "-", true, false, "-a-b--d-", false},
      {"case ignored", "RIR rir Rir", "RIR", "rir", false, false, "rir rir rir", false},
      {"case kept", "RIR rir Rir", "RIR", "rir", false, true, "rir rir Rir", false},
      {"groups", "x1 y22", "([a-z])(\\d+)", "\\2\\1", true, false, "1x 22y", false},
      {"no match rewrites the same text", "abc", "zz", "!", false, false, "abc", false},
      {"empty find does nothing", "abc", "", "!", true, false, "abc", false},
  };
  tk::Widget editor = win().model_text;
  open_dialog();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    set_text(editor, c.text);
    dialogs().clear();
    type_into("find_entry", c.find);
    type_into("replace_entry", c.replace);
    ip().call({"set", part("regex_cb").cget("-variable"), c.regex ? 1 : 0});
    ip().call({"set", part("case_cb").cget("-variable"), c.case_sensitive ? 1 : 0});
    click("replace_all");
    EXPECT_EQ(text_of(editor), c.expected);
    EXPECT_EQ(boxes().size(), c.error_box ? 1u : 0u);
  }
}

TEST_F(FindDialog, ReplaceActsOnTheSelectionElseOnTheNextHit) {
  tk::Widget editor = win().model_text;
  set_text(editor, "max MAX max");
  open_dialog();
  type_into("find_entry", "max");
  type_into("replace_entry", "min");

  // No selection: Replace searches first and replaces that hit, then stays put.
  click("replace");
  EXPECT_EQ(text_of(editor), "min MAX max");
  EXPECT_EQ(hit(editor), "");
  EXPECT_EQ(selection(editor), "");
  click("replace");  // the search starts at "1.0" again, as no hit is marked
  EXPECT_EQ(text_of(editor), "min min max");

  // A selection the user made is replaced whatever the Find text.
  editor.call({"tag", "add", "sel", "1.0", "1.3"});
  click("replace");
  EXPECT_EQ(text_of(editor), "min min max");
  editor.call({"tag", "add", "sel", "1.4", "1.7"});
  type_into("replace_entry", "MID");
  click("replace");
  EXPECT_EQ(text_of(editor), "min MID max");

  // Regular expression: the first match inside the selection, or the selection unchanged.
  part("regex_cb").call({"invoke"});
  set_text(editor, "a1b2 c3");
  editor.call({"tag", "add", "sel", "1.0", "1.4"});
  type_into("find_entry", "(\\d)");
  type_into("replace_entry", "<\\1>");
  click("replace");
  EXPECT_EQ(text_of(editor), "a<1>b2 c3");
  editor.call({"tag", "add", "sel", "1.0", "1.1"});
  click("replace");
  EXPECT_EQ(text_of(editor), "a<1>b2 c3");
  EXPECT_EQ(selection(editor), "");
}

TEST_F(FindDialog, UserTextIsNeverRunAsScript) {
  tk::Widget editor = win().model_text;
  const std::string hostile[] = {"[exit]", "$x", "{", "\\", "}{[set y 1]", "\"", ";exit"};
  open_dialog();
  for (const std::string& h : hostile) {
    SCOPED_TRACE(h);
    set_text(editor, "a " + h + " b " + h);
    type_into("find_entry", h);
    type_into("replace_entry", h + h);
    click("next");
    EXPECT_EQ(editor.call({"get", "sel.first", "sel.last"}), h);
    click("replace_all");
    EXPECT_EQ(text_of(editor), "a " + h + h + " b " + h + h);
  }
  EXPECT_EQ(ip().call({"info", "exists", "y"}), "0");
  EXPECT_TRUE(boxes().empty());
}

TEST_F(FindDialog, ClosingKeepsTheMarkAndTheNextDialogContinuesFromIt) {
  tk::Widget editor = win().model_text;
  set_text(editor, "one x two x three x");
  tk::Widget first = open_dialog();
  type_into("find_entry", "x");
  click("next");
  click("next");
  EXPECT_EQ(hit(editor), "10-11");
  click("close");
  EXPECT_FALSE(first.exists());
  EXPECT_EQ(hit(editor), "10-11");
  EXPECT_EQ(selection(editor), "10-11");
  // The dialog's commands and variables went with it.
  EXPECT_EQ(ip().call({"info", "commands", "::corvane::find_*"}), "");

  open_dialog();
  EXPECT_EQ(part("find_entry").call({"get"}), "");
  type_into("find_entry", "x");
  click("prev");
  EXPECT_EQ(hit(editor), "4-5");
  click("next");
  click("next");
  EXPECT_EQ(hit(editor), "18-19");
}

TEST_F(FindDialog, ReplaceInTheDataEditorRefreshesItsCaretStatus) {
  win().editor_notebook.call({"select", win().data_frame.path()});
  tk::Widget editor = win().data_text;
  set_text(editor, "n = 3;\nm = 3;");
  win().status_caret_var.set("stale");
  open_dialog();
  type_into("find_entry", "3");
  type_into("replace_entry", "4");
  click("replace_all");
  EXPECT_EQ(text_of(editor), "n = 4;\nm = 4;");
  EXPECT_EQ(text_of(win().model_text), "");
  std::string insert = editor.call({"index", "insert"});
  EXPECT_EQ(win().status_caret_var.get(), "Ln " + insert.substr(0, insert.find('.')) + ", Col " +
                                              insert.substr(insert.find('.') + 1));
}

}  // namespace

// The searches work on a copy of the editor's text that the edit reports keep current: after
// edits of every kind (typed characters, lines inserted and deleted, wide characters, undo,
// Replace All) each Next marks what a search of the widget's own text finds.
TEST_F(FindDialog, SearchesFollowEveryKindOfEditOfTheText) {
  tk::Widget editor = win().model_text;
  set_text(editor, "alpha beta\ngamma beta\n\ndelta beta\n");
  open_dialog("Replace...");
  type_into("find_entry", "beta");
  auto expect_next_matches_widget = [&](const std::string& step) {
    editor.call({"tag", "remove", "find_match", "1.0", "end"});
    click("next");
    std::string want = editor.call({"search", "-exact", "-nocase", "beta", "1.0", "end"});
    std::vector<std::string> r = items(editor.call_obj({"tag", "ranges", "find_match"}));
    if (want.empty()) {
      EXPECT_TRUE(r.empty()) << step;
      return;
    }
    ASSERT_EQ(r.size(), 2u) << step;
    EXPECT_EQ(r[0], want) << step;
    EXPECT_EQ(editor.call({"get", r[0], r[1]}), "beta") << step;
  };
  expect_next_matches_widget("first search");
  editor.call({"insert", "1.0", "x\xF0\x9F\x98\x80y "});
  expect_next_matches_widget("wide character typed on line 1");
  editor.call({"delete", "1.0", "2.0"});
  expect_next_matches_widget("first line deleted");
  editor.call({"insert", "end", "\nBETA at the end"});
  editor.call({"delete", "1.0", "3.0"});
  expect_next_matches_widget("two lines deleted, one added at the end");
  editor.call({"insert", "1.0", "new beta\nlines\n"});
  expect_next_matches_widget("lines inserted at the top");
  editor.call({"edit", "separator"});
  editor.call({"edit", "undo"});
  expect_next_matches_widget("undo");
  type_into("replace_entry", "b\xC3\xA9ta!");
  click("replace_all");
  type_into("find_entry", "b\xC3\xA9ta!");
  editor.call({"tag", "remove", "find_match", "1.0", "end"});
  click("next");
  std::vector<std::string> r = items(editor.call_obj({"tag", "ranges", "find_match"}));
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0], editor.call({"search", "-exact", "b\xC3\xA9ta!", "1.0", "end"}));
  editor.call({"edit", "undo"});
  type_into("find_entry", "beta");
  expect_next_matches_widget("Replace All undone");
}

// A large edit is read into the search copy when Tk is next idle, while the new text is still
// without colours; a small one waits for the next search. Either way a search finds what the
// widget holds.
TEST_F(FindDialog, LargeEditsAreReadAtIdleSmallOnesAtTheNextSearch) {
  tk::Widget editor = win().model_text;
  const find::TextMirror& mirror = *win()._text_mirrors.at(editor.path());
  auto copy_is_current = [&] {
    return mirror.text() == tk::to_utf16(editor.call_obj({"get", "1.0", "end-1c"}));
  };
  std::string big;
  for (size_t i = 0; i < find::TextMirror::CATCH_UP_LINES + 10; ++i)
    big += "line " + std::to_string(i) + " beta\n";

  struct Case {
    const char* edit;
    std::function<void()> make;
    bool read_at_idle;
  };
  const Case cases[] = {
      {"large insert",
       [&] {
         editor.call({"insert", "1.0", big});
       },
       true},
      {"one character typed",
       [&] {
         editor.call({"insert", "2.0", "q"});
       },
       false},
      {"undo",
       [&] {
         editor.call({"edit", "undo"});
       },
       true},
      {"large delete and insert",
       [&] {
         editor.call({"delete", "1.0", "end"});
         editor.call({"insert", "1.0", "zeta beta\n" + big});
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edit);
    editor.call({"edit", "separator"});
    c.make();
    editor.call({"edit", "separator"});
    pump();
    EXPECT_EQ(copy_is_current(), c.read_at_idle);
    open_dialog();
    type_into("find_entry", "beta");
    editor.call({"tag", "remove", "find_match", "1.0", "end"});
    editor.call({"mark", "set", "insert", "1.0"});
    click("next");
    std::vector<std::string> r = items(editor.call_obj({"tag", "ranges", "find_match"}));
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0], editor.call({"search", "-exact", "-nocase", "beta", "1.0", "end"}));
    EXPECT_TRUE(copy_is_current());
    part("btn_frame.close").call({"invoke"});
    pump();
  }
}

// The idle read of a large edit goes a few hundred lines per slice: an edit between two
// slices starts it over, and a search between them reads the rest at once. Either way the copy
// ends equal to the widget's text and a search finds what Tk's own search finds.
TEST_F(FindDialog, TheIdleReadGoesInSlicesThatEditsRestartAndSearchesComplete) {
  tk::Widget editor = win().model_text;
  find::TextMirror& mirror = *win()._text_mirrors.at(editor.path());
  mirror.slice_ms = 0;  // one chunk of lines per slice
  auto copy_is_current = [&] {
    return mirror.text() == tk::to_utf16(editor.call_obj({"get", "1.0", "end-1c"}));
  };
  std::string big;
  for (size_t i = 0; i < 6 * find::TextMirror::READ_CHUNK_LINES; ++i)
    big += "line " + std::to_string(i) + " beta\n";
  big += "gamma at the end\n";

  struct Case {
    const char* between;  // what happens after the first slice
    std::function<void()> act;
  };
  const Case cases[] = {
      {"lines inserted at the top",
       [&] {
         editor.call({"insert", "1.0", "gamma first\nsecond\n"});
       }},
      {"a line deleted in the part already read",
       [&] {
         editor.call({"delete", "3.0", "4.0"});
       }},
      {"the whole text undone",
       [&] {
         editor.call({"edit", "undo"});
       }},
      {"nothing", [] {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.between);
    editor.call({"delete", "1.0", "end"});
    editor.call({"edit", "separator"});
    editor.call({"insert", "1.0", big});
    editor.call({"edit", "separator"});
    ip().call({"update", "idletasks"});  // the first slice
    ASSERT_TRUE(mirror.catching_up());
    ASSERT_FALSE(copy_is_current());
    c.act();
    ASSERT_TRUE(pump_until([&] { return !mirror.catching_up(); }, 60000));
    EXPECT_TRUE(copy_is_current());
  }

  // A search between two slices.
  editor.call({"delete", "1.0", "end"});
  editor.call({"insert", "1.0", big});
  ip().call({"update", "idletasks"});
  ASSERT_TRUE(mirror.catching_up());
  open_dialog();
  type_into("find_entry", "gamma");
  editor.call({"mark", "set", "insert", "1.0"});
  click("next");
  std::vector<std::string> r = items(editor.call_obj({"tag", "ranges", "find_match"}));
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0], editor.call({"search", "-exact", "gamma", "1.0", "end"}));
  EXPECT_TRUE(copy_is_current());
  ASSERT_TRUE(pump_until([&] { return !mirror.catching_up(); }, 60000));
  EXPECT_TRUE(copy_is_current());
}
