// The window's shortcuts act as shortcuts only (no text widget also edits or moves its caret
// on them); other keys, Control-o and Control-a among them, keep Tk's own meaning outside the
// editors, where Control-a selects all.
#include <gtest/gtest.h>

#include "tests/editors/editors_fixture.hpp"

using corvane_test::EditorsTest;

namespace {

class ClassKeys : public EditorsTest {
 protected:
  // The editors and the composer's prompt, the text widgets a user types into.
  std::vector<tk::Widget> typing_widgets() {
    win().genai_generate();  // shows the composer
    pump();
    return {win().model_text, win().data_text, win().genai_prompt_text};
  }
  void show_tab_of(const tk::Widget& widget) {
    if (widget == win().data_text) win().editor_notebook.call({"select", win().data_frame.path()});
    if (widget == win().model_text)
      win().editor_notebook.call({"select", win().model_frame.path()});
    pump();
  }
  std::string text_and_caret(const tk::Widget& text) {
    return text_of(text) + "|" + text.call({"index", "insert"});
  }
  void put(const tk::Widget& text) {
    set_text(text, "ab\ncd");
    text.call({"mark", "set", "insert", "1.1"});
  }
};

TEST_F(ClassKeys, EveryShortcutLeavesTheTextAndTheCaretAlone) {
  // The shortcuts' own commands are replaced by a recorder: this is about what the text widget
  // does besides them.
  const std::vector<std::string> letters = {"s", "n", "r", "g", "i", "e", "f"};
  for (const std::string& letter : letters)
    ip().call({"bind", "all", "<Control-" + letter + ">", "lappend ::fired %K"});
  for (const tk::Widget& widget : typing_widgets()) {
    SCOPED_TRACE(widget.path());
    show_tab_of(widget);
    for (const std::string& letter : letters) {
      SCOPED_TRACE(letter);
      put(widget);
      ip().call({"set", "::fired", ""});
      press(widget, "<Control-" + letter + ">");
      EXPECT_EQ(text_and_caret(widget), "ab\ncd|1.1");
      EXPECT_EQ(ip().call({"set", "::fired"}), letter);
    }
  }
}

TEST_F(ClassKeys, ControlOOpensALineInEveryTextWidget) {
  // No shortcut of the window takes Control-o: Tk's Text binding opens a line after the caret.
  for (const tk::Widget& widget : typing_widgets()) {
    SCOPED_TRACE(widget.path());
    show_tab_of(widget);
    put(widget);
    press(widget, "<Control-o>");
    EXPECT_EQ(text_and_caret(widget), "a\nb\ncd|1.1");
  }
  EXPECT_TRUE(dialogs().calls().empty());
}

TEST_F(ClassKeys, ControlIAsksAndControlFFindsAsTheUserMeetsThem) {
  put(win().model_text);
  press(win().model_text, "<Control-i>");
  EXPECT_EQ(win().genai_panel_mode_var.get(), "ask");
  EXPECT_EQ(text_and_caret(win().model_text), "ab\ncd|1.1");

  put(win().genai_prompt_text);
  press(win().genai_prompt_text, "<Control-i>");
  EXPECT_EQ(text_and_caret(win().genai_prompt_text), "ab\ncd|1.1");

  put(win().data_text);
  show_tab_of(win().data_text);
  press(win().data_text, "<Control-f>");
  EXPECT_TRUE(win()._find_replace_dialog.exists());
  EXPECT_EQ(text_and_caret(win().data_text), "ab\ncd|1.1");
}

TEST_F(ClassKeys, ControlAKeepsTksMeaningInTheComposerAndTheFindFields) {
  // The composer: the caret goes to the start of its line and nothing is selected, so typing
  // inserts there.
  win().genai_generate();
  pump();
  put(win().genai_prompt_text);
  win().genai_prompt_text.call({"mark", "set", "insert", "2.2"});
  press(win().genai_prompt_text, "<Control-a>");
  EXPECT_EQ(win().genai_prompt_text.call({"tag", "ranges", "sel"}), "");
  press(win().genai_prompt_text, "<Key-x>");
  EXPECT_EQ(text_of(win().genai_prompt_text), "ab\nxcd");

  // Both fields of Find and Replace: the caret goes to the start.
  set_text(win().model_text, "network base case");
  press(win().model_text, "<Control-f>");
  for (const char* field : {"find_entry", "replace_entry"}) {
    SCOPED_TRACE(field);
    tk::Widget entry(ip(), win()._find_replace_dialog.path() + "." + field);
    entry.call({"delete", 0, "end"});
    entry.call({"insert", 0, "network base case"});
    entry.call({"icursor", 3});
    press(entry, "<Control-a>");
    EXPECT_EQ(entry.call({"selection", "present"}), "0");
    EXPECT_EQ(entry.call({"index", "insert"}), "0");
    press(entry, "<Key-x>");
    EXPECT_EQ(entry.call({"get"}), "xnetwork base case");
  }
}

TEST_F(ClassKeys, ControlAKeepsTksMeaningInTheLabelField) {
  // The relabel dialog waits in its own event loop: act in it once its field has the focus,
  // or give up (closing it) after some 30 s.
  int tries = 0;
  std::function<void()> act = [&] {
    std::string dialog;
    for (const std::string& child : tk::list_items(ip().call_obj({"winfo", "children", "."})))
      if (child.starts_with(".short_text")) dialog = child;
    const bool shown = !dialog.empty();
    const std::string entry = dialog + ".frame.entry";
    if (shown && focused() == entry) {
      ip().call({"event", "generate", entry, "<Key-End>"});
      ip().call({"event", "generate", entry, "<Control-a>"});
      ip().call({"event", "generate", entry, "<Key-x>"});
      ip().call({dialog + ".frame.buttons.ok", "invoke"});
    } else if (++tries > 3000) {
      if (shown) ip().call({"destroy", dialog});
    } else {
      if (shown) ip().call({"focus", "-force", entry});
      ip().after(10, act);
    }
  };
  ip().after(10, act);
  EXPECT_EQ(win()._ask_short_text("Change label",
                                  "Enter a short label (max 50 characters):", "network base case"),
            "xnetwork base case");
}

TEST_F(ClassKeys, ControlAKeepsTksMeaningInAnyEntry) {
  // Entries made anywhere in the program, themed or classic.
  ip().call({"toplevel", ".fields"});
  for (const char* kind : {"ttk::entry", "entry"}) {
    SCOPED_TRACE(kind);
    const std::string path = std::string(".fields.") + (kind[0] == 't' ? "themed" : "classic");
    tk::Widget entry = tk::make(ip(), kind, path);
    ip().call({"pack", path});
    entry.call({"insert", 0, "tmp/plan.mod"});
    entry.call({"icursor", 4});
    press(entry, "<Control-a>");
    EXPECT_EQ(entry.call({"selection", "present"}), "0");
    press(entry, "<Key-x>");
    EXPECT_EQ(entry.call({"get"}), "xtmp/plan.mod");
  }
}

}  // namespace
