// Images attached in the composer, through the "Attach images" dialog (replaced by a
// scripted command), the list's right-click menu and its actions.
#include <gtest/gtest.h>

#include "tests/genai/genai_fixture.hpp"

namespace {

using genai_test::GenaiTest;

class Attachments : public GenaiTest {
 protected:
  // The dialog's answer for these paths: a Tcl list, as tk_getOpenFile -multiple gives it.
  void choose(const std::vector<std::string>& paths) {
    std::vector<tk::Obj> words(paths.begin(), paths.end());
    dialogs().answer("tk_getOpenFile", tk::list(words).str());
  }
  std::vector<std::string> rows() {
    return tk::list_items(win().genai_attachment_listbox.call_obj({"get", 0, "end"}));
  }
  std::string selection() { return win().genai_attachment_listbox.call({"curselection"}); }

  // A right click at (x, y) in the list, as the mouse would send it.
  void right_click(int x, int y) {
    ip().call({"update"});
    const tk::Widget& list = win().genai_attachment_listbox;
    ip().call({"event", "generate", list.path(), "<Button-3>", "-x", x, "-y", y});
    pump();
    const std::string& menu = win().genai_attachment_menu.path();
    if (ip().call({"winfo", "ismapped", menu}) == "1") ip().call({menu, "unpost"});
  }
  // The middle of a row's text.
  std::pair<int, int> row_point(int row) {
    ip().call({"update"});
    auto box = tk::list_items(win().genai_attachment_listbox.call_obj({"bbox", row}));
    return {std::stoi(box[0]) + std::stoi(box[2]) / 2, std::stoi(box[1]) + std::stoi(box[3]) / 2};
  }
  std::string entry_states() {
    const tk::Widget& m = win().genai_attachment_menu;
    return m.call({"entrycget", "Remove selected", "-state"}) + "/" +
           m.call({"entrycget", "Clear all", "-state"});
  }
};

TEST_F(Attachments, DialogAppendsNewPathsInOrderAndShowsBaseNames) {
  const std::string odd = workspace_->path("my {odd} pics/x [1] $y.png");
  choose({"/imgs/a.png", odd});
  win()._genai_add_images();
  auto calls = dialogs().calls_of("tk_getOpenFile");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].option("-title"), "Attach images");
  EXPECT_EQ(calls[0].option("-multiple"), "1");
  EXPECT_EQ(tk::list_items(tk::Obj(calls[0].option("-filetypes"))),
            (std::vector<std::string>{"{Image files} {*.png *.jpg *.jpeg *.webp *.bmp *.gif *.tif "
                                      "*.tiff}",
                                      "{All files} *.*"}));
  EXPECT_EQ(calls[0].option("-parent"), "");
  EXPECT_EQ(win()._genai_attachment_paths, (std::vector<std::string>{"/imgs/a.png", odd}));
  EXPECT_EQ(rows(), (std::vector<std::string>{"a.png", "x [1] $y.png"}));
  EXPECT_EQ(win().genai_attachment_summary_var.get(), "2 images attached");

  // Already attached files are skipped; a same-named file of another folder is not.
  choose({odd, "/other/a.png", "/imgs/a.png", "/imgs/c.png"});
  win()._genai_add_images();
  EXPECT_EQ(win()._genai_attachment_paths,
            (std::vector<std::string>{"/imgs/a.png", odd, "/other/a.png", "/imgs/c.png"}));
  EXPECT_EQ(rows(), (std::vector<std::string>{"a.png", "x [1] $y.png", "a.png", "c.png"}));
  EXPECT_EQ(win().genai_attachment_summary_var.get(), "4 images attached");
  EXPECT_EQ(win().genai_attachment_listbox.cget("-height"), "4");

  // The payload carries the full paths in attachment order.
  auto payload = win()._collect_genai_prompt_input();
  ASSERT_TRUE(payload && payload->is_mapping);
  EXPECT_EQ(payload->images, win()._genai_attachment_paths);

  // Removing the second "a.png" row removes the second path of that name.
  win().genai_attachment_listbox.call({"selection", "set", 2});
  win()._genai_remove_selected_image();
  EXPECT_EQ(win()._genai_attachment_paths,
            (std::vector<std::string>{"/imgs/a.png", odd, "/imgs/c.png"}));
  EXPECT_EQ(win().genai_attachment_summary_var.get(), "3 images attached");
}

TEST_F(Attachments, CancelAndFailingDialogChangeNothing) {
  choose({"/imgs/a.png"});
  win()._genai_add_images();
  win().genai_attachment_summary_var.set("untouched");
  dialogs().answer("tk_getOpenFile", "");
  win()._genai_add_images();
  dialogs().answer("tk_getOpenFile", "{unbalanced");
  win()._genai_add_images();
  EXPECT_EQ(win()._genai_attachment_paths, (std::vector<std::string>{"/imgs/a.png"}));
  EXPECT_EQ(win().genai_attachment_summary_var.get(), "untouched") << "no refresh";

  // Remove with no row selected changes nothing either.
  win()._genai_remove_selected_image();
  EXPECT_EQ(win()._genai_attachment_paths.size(), 1u);
  EXPECT_EQ(win().genai_attachment_summary_var.get(), "untouched");

  win()._genai_clear_images();
  EXPECT_TRUE(win()._genai_attachment_paths.empty());
  EXPECT_EQ(win().genai_attachment_summary_var.get(), "No images attached");
  choose({"/imgs/only.png"});
  win()._genai_add_images();
  EXPECT_EQ(win().genai_attachment_summary_var.get(), "1 image attached");
}

TEST_F(Attachments, RightClickSelectsTheRowUnderThePointerAndSetsTheEntries) {
  right_click(5, 5);
  EXPECT_EQ(entry_states(), "disabled/disabled") << "empty list";

  choose({"/imgs/a.png", "/imgs/b.png"});
  win()._genai_add_images();
  auto [x, y] = row_point(1);
  right_click(x, y);
  EXPECT_EQ(selection(), "1");
  EXPECT_EQ(win().genai_attachment_listbox.call({"index", "active"}), "1");
  EXPECT_EQ(entry_states(), "normal/normal");

  // "Remove selected" from the menu removes that row's image.
  win().genai_attachment_menu.call({"invoke", "Remove selected"});
  EXPECT_EQ(win()._genai_attachment_paths, (std::vector<std::string>{"/imgs/a.png"}));

  // Below the last row, or beside a row's text: the selection is cleared, nothing is hit.
  auto [x0, y0] = row_point(0);
  win().genai_attachment_listbox.call({"selection", "set", 0});
  right_click(x0, y0 + 40);
  EXPECT_EQ(selection(), "");
  EXPECT_EQ(entry_states(), "disabled/normal");
  win().genai_attachment_listbox.call({"selection", "set", 0});
  right_click(x0 + 150, y0);
  EXPECT_EQ(selection(), "");
  EXPECT_EQ(entry_states(), "disabled/normal");
}

TEST_F(Attachments, DoubleClickOpensTheDialogAndRemovesNothing) {
  choose({"/imgs/a.png"});
  win()._genai_add_images();
  dialogs().clear();
  auto [x, y] = row_point(0);
  // Two clicks close in time and place make the double click.
  const std::string& list = win().genai_attachment_listbox.path();
  for (int t : {1000, 1100}) {
    ip().call({"event", "generate", list, "<ButtonPress-1>", "-x", x, "-y", y, "-time", t});
    ip().call({"event", "generate", list, "<ButtonRelease-1>", "-x", x, "-y", y, "-time", t + 10});
  }
  pump();
  EXPECT_EQ(dialogs().calls_of("tk_getOpenFile").size(), 1u);
  EXPECT_EQ(win()._genai_attachment_paths, (std::vector<std::string>{"/imgs/a.png"}));
}

}  // namespace
