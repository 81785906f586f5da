// The docked composer under a real window: its layout, its modes, its submit button through
// the operations that run, submission by key and the prompt payload it builds.
#include <gtest/gtest.h>

#include <set>

#include "editors/scrolled_text.hpp"
#include "genai/composer_rules.hpp"
#include "tests/genai/genai_fixture.hpp"

namespace {

using genai_test::GenaiTest;

// Sizes are read in pixels through winfo, so they are current only after the layout has run;
// panes() gives the paths of the top row's paned window panes.
class Composer : public GenaiTest {
 protected:
  int width_of(const tk::Widget& w) { return std::stoi(ip().call({"winfo", "width", w.path()})); }
  int height_of(const std::string& path) { return std::stoi(ip().call({"winfo", "height", path})); }
  std::vector<std::string> panes() {
    return tk::list_items(win().top_row_paned.call_obj({"panes"}));
  }
  // Lets the idle work of a resize run (the mode control follows the prompt at idle time).
  void relayout() {
    // Idle tasks run first so that geometry is computed; the closing full update then handles
    // whatever that pass queued, so widths read next are current.
    ip().call({"update", "idletasks"});
    settle();
    ip().call({"update"});
  }
  std::string prompt() { return text_of(win().genai_prompt_text); }
};

// The composer is the second of the top row's two panes, with a minimum width of 180 pixels that a
// sash dragged to the far right can't go below.
TEST_F(Composer, IsTheRightPaneWithItsRowsInPlace) {
  relayout();
  ASSERT_EQ(panes().size(), 2u);
  EXPECT_EQ(panes()[1], win().genai_panel.path());
  EXPECT_EQ(win().top_row_paned.call({"panecget", win().genai_panel.path(), "-minsize"}), "180");

  // Dragging the sash to the far right leaves the composer its minimum width.
  win().top_row_paned.call({"sash", "place", 0, 5000, 0});
  // The sash placement shows in the widths only after an update; reading before it would see the
  // old layout.
  ip().call({"update"});
  EXPECT_GE(width_of(win().genai_panel), 180);

  // At start-up the pending bar and the "Attach output" check are out of the grid, with
  // their places remembered; the other rows are placed.
  EXPECT_FALSE(gridded(win().genai_pending_frame));
  EXPECT_FALSE(gridded(win().genai_attach_output_check));
  EXPECT_EQ(grid_option(win().genai_mode_frame, "-row"), "1");
  EXPECT_EQ(grid_option(win().genai_mode_frame, "-pady"), "2 10");
  EXPECT_EQ(grid_option(win().genai_generate_mode_button, "-column"), "0");
  EXPECT_EQ(grid_option(win().genai_ask_mode_button, "-column"), "2");
  EXPECT_EQ(grid_option(win().genai_submit_button, "-sticky"), "e");
  // The active mode is shown by the GenaiModeActive style, and the composer starts in Generate
  // mode.
  EXPECT_EQ(win().genai_generate_mode_button.cget("-style"), "GenaiModeActive.TButton");
  EXPECT_EQ(win().genai_ask_mode_button.cget("-style"), "GenaiMode.TButton");
  EXPECT_EQ(labels(win().genai_attachment_menu),
            (std::vector<std::string>{"Attach images...", "Remove selected", "---", "Clear all"}));
  EXPECT_EQ(win().genai_attachment_menu.cget("-tearoff"), "0");
  EXPECT_EQ(win().genai_attachment_listbox.cget("-height"), "4");
}

// For each side width, the gap column's minimum size must equal mode_gap_width of the prompt's
// actual width, and the frame's right padding must match the prompt's scrollbar, so that the
// control lines up with the text area. The four widths must yield both gaps, 4 and 5; changing
// them may leave one parity untried and fail the last check.
TEST_F(Composer, ModeControlGapFollowsThePromptWidthAndReservesTheScrollbarBand) {
  relayout();
  const tk::Widget vbar = editors::text_vbar(win().genai_prompt_text);
  ASSERT_TRUE(vbar);
  EXPECT_EQ(ip().call({"winfo", "class", vbar.path()}), "TScrollbar");
  const tk::Widget& frame = win().genai_mode_frame;
  std::set<std::string> gaps_seen;
  for (int side : {300, 301, 302, 311}) {
    // The side width is set and applied, and relayout then lets the mode control's idle resync run
    // before anything is read.
    win()._sync_side_panel_width(side);
    win()._apply_panel_resize_sync();
    relayout();
    const int prompt_width = width_of(win().genai_prompt_text);
    const std::string gap = ip().call({"grid", "columnconfigure", frame.path(), 1, "-minsize"});
    EXPECT_EQ(gap, std::to_string(genai_area::mode_gap_width(prompt_width))) << side;
    gaps_seen.insert(gap);
    // The band reserved for the bar is the larger of its requested and shown widths.
    const int bar =
        std::max(std::stoi(ip().call({"winfo", "reqwidth", vbar.path()})), width_of(vbar));
    EXPECT_EQ(grid_option(frame, "-padx"), "0 " + std::to_string(bar)) << side;
    // The two buttons share what is left after the gap.
    EXPECT_LE(std::abs(width_of(win().genai_generate_mode_button) -
                       width_of(win().genai_ask_mode_button)),
              1);
  }
  EXPECT_EQ(gaps_seen, (std::set<std::string>{"4", "5"}));
}

// Enlarging the window to 1150x900 must give all the extra height to the prompt. pump_until waits
// for that growth, after which the mode control and the footer must keep their heights.
TEST_F(Composer, OnlyThePromptGrowsWithTheWindow) {
  relayout();
  const std::string title = win().genai_mode_frame.path();
  const int prompt_before = height_of(win().genai_prompt_text.path());
  const int control_before = height_of(title);
  const int footer_before = height_of(win().genai_submit_button.path());
  ip().call({"wm", "geometry", ".", "1150x900"});
  ASSERT_TRUE(
      pump_until([&] { return height_of(win().genai_prompt_text.path()) > prompt_before; }));
  EXPECT_EQ(height_of(title), control_before);
  EXPECT_EQ(height_of(win().genai_submit_button.path()), footer_before);
}

// In Ask mode the attach-output check is gridded in row 2 with top padding 8. Generate mode takes
// it out of the grid without changing its variable, and returning to Ask puts it back in the same
// row.
TEST_F(Composer, ModesSetTitleSubmitTextAndTheAttachOutputCheck) {
  win().genai_ask_mode_button.call({"invoke"});
  EXPECT_EQ(win().genai_panel_mode_var.get(), "ask");
  EXPECT_EQ(win().genai_prompt_title_var.get(), "Ask about the current model and data");
  EXPECT_EQ(win().genai_submit_label_var.get(), "Ask");
  EXPECT_EQ(win().genai_ask_mode_button.cget("-style"), "GenaiModeActive.TButton");
  EXPECT_EQ(win().genai_generate_mode_button.cget("-style"), "GenaiMode.TButton");
  ASSERT_TRUE(gridded(win().genai_attach_output_check));
  EXPECT_EQ(grid_option(win().genai_attach_output_check, "-row"), "2");
  EXPECT_EQ(grid_option(win().genai_attach_output_check, "-pady"), "8 0");
  win().genai_attach_output_check.call({"invoke"});
  EXPECT_TRUE(win().genai_attach_output_var.get());

  win().genai_generate_mode_button.call({"invoke"});
  EXPECT_EQ(win().genai_prompt_title_var.get(), "Describe the optimization problem");
  EXPECT_EQ(win().genai_submit_label_var.get(), "Generate");
  EXPECT_FALSE(gridded(win().genai_attach_output_check));
  EXPECT_TRUE(win().genai_attach_output_var.get()) << "hidden, the check keeps its value";

  win().genai_ask_mode_button.call({"invoke"});
  EXPECT_TRUE(gridded(win().genai_attach_output_check));
  EXPECT_EQ(grid_option(win().genai_attach_output_check, "-row"), "2");
  EXPECT_TRUE(win().genai_attach_output_var.get());

  // Only the two modes exist.
  win()._set_genai_panel_mode("chat");
  EXPECT_EQ(win().genai_panel_mode_var.get(), "ask");
}

// The submit button, read as label, action and state, turns into Interrupt while a generate
// request runs, whatever the mode. Invoking it asks the operation to cancel and ends it at once,
// and the label returns to the current mode's. A foreground solve keeps the mode's label but
// disables the button until _finish_foreground_operation.
TEST_F(Composer, SubmitButtonFollowsTheRunningOperation) {
  EXPECT_EQ(submit_button(), "Generate | submit | normal");
  OperationPtr generate = start_generate();
  ASSERT_TRUE(generate);
  EXPECT_EQ(submit_button(), "Interrupt | interrupt | normal");
  // Switching the mode during a request changes the title, not the button.
  win().genai_ask_mode_button.call({"invoke"});
  EXPECT_EQ(win().genai_prompt_title_var.get(), "Ask about the current model and data");
  EXPECT_EQ(submit_button(), "Interrupt | interrupt | normal");
  win().genai_submit_button.call({"invoke"});
  EXPECT_TRUE(generate->cancel_requested);
  EXPECT_FALSE(win()._active_operation);
  EXPECT_EQ(submit_button(), "Ask | submit | normal");

  OperationPtr solve = start_solve();
  ASSERT_TRUE(solve);
  EXPECT_EQ(submit_button(), "Ask | submit | disabled");
  win().genai_generate_mode_button.call({"invoke"});
  EXPECT_EQ(submit_button(), "Generate | submit | disabled");
  win()._finish_foreground_operation(solve);
  EXPECT_EQ(submit_button(), "Generate | submit | normal");
}

// The model check runs before the prompt is read, so with no model chosen even an empty composer
// warns. Once a model is chosen, a blank prompt only sets the status line and leaves the text as
// typed.
TEST_F(Composer, ControlReturnSubmitsWithoutANewLineAndChecksTheModelFirst) {
  set_text(win().genai_prompt_text, "");
  press(win().genai_prompt_text, "<Control-Return>");
  auto boxes = dialogs().calls_of("tk_messageBox");
  ASSERT_EQ(boxes.size(), 1u) << "no model chosen: the warning, even for an empty composer";
  EXPECT_EQ(boxes[0].option("-title"), "GenAI");
  EXPECT_EQ(boxes[0].option("-message"), "No GenAI model selected.");
  EXPECT_EQ(boxes[0].option("-icon"), "warning");
  EXPECT_EQ(prompt(), "");

  choose_model();
  dialogs().clear();
  win().status_var.set("");
  set_text(win().genai_prompt_text, " \n\t");
  press(win().genai_prompt_text, "<Control-Return>");
  EXPECT_EQ(win().status_var.get(), "GenAI: enter a prompt or attach an image");
  EXPECT_EQ(prompt(), " \n\t");

  set_text(win().genai_prompt_text, "A knapsack");
  // The insert mark sits inside the text, where a plain Return would break the line;
  // Control-Return must not add one there.
  win().genai_prompt_text.call({"mark", "set", "insert", "1.2"});
  press(win().genai_prompt_text, "<Control-Return>");
  EXPECT_EQ(prompt(), "A knapsack") << "the key inserts no line break";
}

TEST_F(Composer, PayloadInAskModeAttachesTheChosenSessionsOutput) {
  // _clear_output starts a session with the given title line and returns its id. The older session
  // gets a result with trailing blank lines, which the block drops. The payload helper shows only
  // the kind and the text, leaving image paths out.
  const std::string older = win()._clear_output("Solve: older");
  win()._append_output("older result\n\n\n", older);
  const std::string newer = win()._clear_output("Solve: newer");
  auto payload = [&] {
    auto p = win()._collect_genai_prompt_input();
    return p ? (p->is_mapping ? "mapping:" : "text:") + p->text : std::string("none");
  };
  set_text(win().genai_prompt_text, "Why?\n");
  win().genai_attach_output_var.set(true);
  EXPECT_EQ(payload(), "text:Why?") << "Generate mode ignores the check";

  win()._set_genai_panel_mode("ask");
  const std::string older_block = "<session_output>\nSolve: older\nolder result\n</session_output>";
  const std::string newer_block = "<session_output>\nSolve: newer\n</session_output>";
  // A selected row wins; its session's trailing blank lines are dropped.
  win().request_listbox.call({"selection", "clear", 0, "end"});
  // Row 1 holds the older session here, so the block carries its title and its result.
  win().request_listbox.call({"selection", "set", 1});
  EXPECT_EQ(payload(), "text:Why?\n\n" + older_block);
  // No row selected: the session shown in the output panel, else the current one.
  win().request_listbox.call({"selection", "clear", 0, "end"});
  win()._viewing_output_session_id = older;
  EXPECT_EQ(payload(), "text:Why?\n\n" + older_block);
  win()._viewing_output_session_id.reset();
  EXPECT_EQ(win()._current_output_session_id.value_or(""), newer);
  EXPECT_EQ(payload(), "text:Why?\n\n" + newer_block);
  // The row is selected again so that the next cases build the older session's block.
  win().request_listbox.call({"selection", "set", 1});
  // An empty composer sends nothing, whatever the session holds.
  set_text(win().genai_prompt_text, "  ");
  EXPECT_EQ(payload(), "none");
  // An image and an empty prompt: the block alone.
  win()._genai_attachment_paths.push_back("/img/a b.png");
  // The image path goes to the mapping's image list, not its text, so the text is the block alone.
  EXPECT_EQ(payload(), "mapping:<session_output>\nSolve: older\nolder result\n</session_output>");
  win()._genai_attachment_paths.clear();

  // Without any session the payload goes without a block.
  win().request_listbox.call({"selection", "clear", 0, "end"});
  win()._viewing_output_session_id.reset();
  win()._current_output_session_id.reset();
  set_text(win().genai_prompt_text, "Why?");
  EXPECT_EQ(payload(), "text:Why?");
  // _get_selected_output_session_text then gives the empty string as well.
  EXPECT_EQ(win()._get_selected_output_session_text(), "");
}

TEST_F(Composer, HidingKeepsTheContentAndOpeningShowsItInTheMode) {
  // Hiding removes the composer's pane but keeps the draft, and a second hide while hidden only
  // sets the menu variable. Opening puts the pane back second with its 180 minimum, sets the mode
  // and gives the prompt the focus.
  set_text(win().genai_prompt_text, "draft");
  win()._set_genai_panel_visible(false);
  EXPECT_EQ(panes().size(), 1u);
  EXPECT_FALSE(win().show_genai_panel_var.get());
  win()._set_genai_panel_visible(false);  // already hidden: only the variable is set
  EXPECT_FALSE(win()._genai_panel_visible);

  win()._open_genai_panel("ask");
  ASSERT_EQ(panes().size(), 2u);
  EXPECT_EQ(panes()[1], win().genai_panel.path());
  EXPECT_EQ(win().top_row_paned.call({"panecget", win().genai_panel.path(), "-minsize"}), "180");
  EXPECT_TRUE(win().show_genai_panel_var.get());
  EXPECT_EQ(win().genai_panel_mode_var.get(), "ask");
  EXPECT_EQ(prompt(), "draft");
  EXPECT_EQ(ip().call({"focus", "-lastfor", "."}), win().genai_prompt_text.path());

  // Unlike _set_genai_panel_mode, which ignores an unknown mode, opening with "chat" lands in
  // Generate, and the given text replaces the draft.
  win()._open_genai_panel("chat", "new text");
  EXPECT_EQ(win().genai_panel_mode_var.get(), "generate");
  EXPECT_EQ(prompt(), "new text");
  // The shortcut's command opens the composer in its mode.
  win()._set_genai_panel_visible(false);
  win().genai_feedback();
  EXPECT_TRUE(win()._genai_panel_visible);
  EXPECT_EQ(win().genai_panel_mode_var.get(), "ask");
}

TEST_F(Composer, ClearingEmptiesPromptAndImagesButKeepsModeAndCheck) {
  win()._set_genai_panel_mode("ask");
  win().genai_attach_output_var.set(true);
  set_text(win().genai_prompt_text, "question");
  for (const char* p : {"/a/1.png", "/a/2.png", "/a/3.png"})
    win()._genai_attachment_paths.push_back(p);
  // The paths were pushed directly, so this refresh brings the listbox and the summary in line
  // with them before the clear.
  win()._refresh_genai_attachment_list();
  EXPECT_EQ(win().genai_attachment_summary_var.get(), "3 images attached");
  win()._clear_genai_composer();
  EXPECT_EQ(prompt(), "");
  EXPECT_TRUE(win()._genai_attachment_paths.empty());
  EXPECT_EQ(win().genai_attachment_listbox.call({"size"}), "0");
  EXPECT_EQ(win().genai_attachment_summary_var.get(), "No images attached");
  EXPECT_EQ(win().genai_panel_mode_var.get(), "ask");
  EXPECT_TRUE(win().genai_attach_output_var.get());
}

}  // namespace
