// The two modal prompt dialogs, driven as a user drives them: typing, keys, buttons, the
// window manager's close, and the attachment list's context menu.
#include <gtest/gtest.h>

#include <chrono>

#include "tests/support/window_fixture.hpp"

namespace {

using corvane_test::WindowTest;

// The ask calls are modal and only return once their dialog closes, so each test schedules its
// action with when_shown before making the blocking call, and the action closes the dialog itself.
class PromptDialogs : public WindowTest {
 protected:
  // Runs `act` with the dialog's path as soon as a dialog titled `title` is shown.
  void when_shown(const std::string& title, std::function<void(const std::string&)> act) {
    // Twenty seconds in all; once the deadline passes, polling stops and the test gets a non-fatal
    // failure.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    poll(title, std::move(act), deadline);
  }

  // The text area: the Text inside the content frame's one plain frame.
  std::string text_area(const std::string& dlg) {
    // Picks the first child of the content frame whose class is Frame. If there is none, the
    // result is an empty string, and later calls on that path will fail.
    for (const auto& w : tk::list_items(ip().call_obj({"winfo", "children", dlg + ".frm"})))
      if (ip().call({"winfo", "class", w}) == "Frame") return w + ".text";
    return "";
  }

  void type(const std::string& dlg, const std::string& text) {
    // Inserts at the end, after any initial text, so the typed text is appended rather than
    // replacing it.
    ip().call({text_area(dlg), "insert", "end", text});
  }

  void key(const std::string& widget, const std::string& sequence) {
    ip().call({"focus", "-force", widget});
    // Focus can change asynchronously. Waiting up to 5 s until the widget reports the focus makes
    // sure the generated key reaches the widget that holds the bindings.
    ip().pump_until([&] { return ip().call({"focus"}) == widget; }, 5000);
    ip().call({"event", "generate", widget, sequence});
  }

 private:
  void poll(const std::string& title, std::function<void(const std::string&)> act,
            std::chrono::steady_clock::time_point deadline) {
    // Each try reschedules itself through a 10 ms timer instead of looping. This lets the event
    // loop that the modal dialog runs keep handling events between tries.
    ip().after(10, [this, title, act, deadline] {
      // Only direct children of the root are searched. The match needs class Toplevel, the exact
      // title, and a mapped window, so a dialog that exists but is not yet shown is found on a
      // later try.
      for (const auto& w : tk::list_items(ip().call_obj({"winfo", "children", "."}))) {
        if (ip().call({"winfo", "class", w}) == "Toplevel" &&
            ip().call({"wm", "title", w}) == title && ip().call({"winfo", "ismapped", w}) == "1") {
          act(w);
          return;
        }
      }
      if (std::chrono::steady_clock::now() < deadline) {
        poll(title, act, deadline);
      } else {
        ADD_FAILURE() << "no dialog titled " << title;
      }
    });
  }
};

// Blank-only or empty text confirmed with OK or Control-Return gives an empty string, not nullopt.
// Trailing white space is stripped and leading blanks are kept: "  a\n\nb  \n\n" gives "  a\n\nb".
// Only Escape, Cancel and close give nullopt.
TEST_F(PromptDialogs, MultilineReturnsTheTextWithoutTrailingBlanksOrNothing) {
  struct Case {
    const char* name;
    std::string initial;
    std::string typed;
    std::string how;  // "ok", "cancel", "<Escape>", "<Control-Return>", "close"
    std::optional<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"OK on an empty area gives the empty text", "", "", "ok", std::string()},
      {"blanks and line breaks only", "", "  \n\t\n", "ok", std::string()},
      {"leading blanks and inner blank line stay", "", "  a\n\nb  \n\n", "ok",
       std::string("  a\n\nb")},
      {"initial text returned without its trailing white space", "given \n", "", "ok",
       std::string("given")},
      {"Control-Return confirms from the text", "", "typed", "<Control-Return>",
       std::string("typed")},
      {"Escape cancels", "", "typed", "<Escape>", std::nullopt},
      {"Cancel button", "", "typed", "cancel", std::nullopt},
      {"window manager's close", "", "typed", "close", std::nullopt},
  };
  for (const auto& c : cases) {
    // One action is scheduled per case, just before its ask call. Capturing c by reference is
    // sound because the ask returns before the loop moves on.
    when_shown("Question", [&](const std::string& dlg) {
      type(dlg, c.typed);
      if (c.how == "ok") {
        ip().call({dlg + ".frm.btns.ok", "invoke"});
      } else if (c.how == "cancel") {
        ip().call({dlg + ".frm.btns.cancel", "invoke"});
      } else if (c.how == "close") {
        // Destroying the toplevel has the same result as the window manager's close request, and
        // the expected value is the same as for Cancel.
        ip().call({"destroy", dlg});  // what the default close request handling does
      } else {
        key(text_area(dlg), c.how);
      }
    });
    EXPECT_EQ(win()._ask_multiline("Question", "Ask away:", c.initial), c.expected) << c.name;
  }
}

TEST_F(PromptDialogs, OpensNextToTheMainWindowAtFullTextSize) {
  int text_height = 0, dialog_x = 0, main_x = 0;
  when_shown("Big", [&](const std::string& dlg) {
    // Forces pending geometry work so that the height and root x read next reflect the laid-out
    // dialog.
    ip().call({"update", "idletasks"});
    text_height = std::stoi(ip().call({"winfo", "height", text_area(dlg)}));
    dialog_x = std::stoi(ip().call({"winfo", "rootx", dlg}));
    main_x = std::stoi(ip().call({"winfo", "rootx", "."}));
    ip().call({dlg + ".frm.btns.cancel", "invoke"});
  });
  win()._ask_multiline("Big", "Prompt");
  // Twenty lines of the editor font: far more than a scrollbar's own height.
  EXPECT_GT(text_height, 200);
  // The dialog is expected about 40 px to the right of the main window's left edge. The 20 px
  // tolerance absorbs a frame that the window manager may add.
  EXPECT_NEAR(dialog_x - main_x, 40, 20);  // the window manager may add a frame
}

// Adds helpers for the image prompt's attachment list (a listbox under the attachments frame) and
// its context menu, named ctx under the dialog.
class ImageDialog : public PromptDialogs {
 protected:
  std::string files(const std::string& dlg) { return dlg + ".frm.attachments.files"; }
  std::string ctx(const std::string& dlg) { return dlg + ".ctx"; }

  // A right click on the list at height `y`; the menu is then taken down again.
  void right_click(const std::string& dlg, int y) {
    // A busy display may not have shown the list yet: it takes no events until then.
    ip().pump_until([&] { return ip().call({"winfo", "viewable", files(dlg)}) == "1"; }, 10000);
    ip().call({"update", "idletasks"});
    // A synthetic right-button press at x 5 and the given y. The root coordinates only decide
    // where the menu posts.
    ip().call({"event", "generate", files(dlg), "<Button-3>", "-x", 5, "-y", y, "-rootx", 50,
               "-rooty", 50});
    // Taking the posted menu down again keeps it from holding the pointer while the next step
    // runs.
    ip().call({ctx(dlg), "unpost"});
  }
  std::string state(const std::string& dlg, const std::string& entry) {
    return ip().call({ctx(dlg), "entrycget", entry, "-state"});
  }
  std::vector<std::string> rows(const std::string& dlg) {
    return tk::list_items(ip().call_obj({files(dlg), "get", 0, "end"}));
  }
  void attach(const std::string& dlg, const std::string& answer) {
    dialogs().answer("tk_getOpenFile", answer);
    // The scripted answer to the file dialog is set before the menu entry runs. The menu entry
    // opens that dialog and reads the answer as a Tcl list of paths.
    ip().call({ctx(dlg), "invoke", "Attach Images..."});
  }
};

TEST_F(ImageDialog, AttachmentsKeepOrderAndDropRepeatsAndOkGivesThePayload) {
  std::vector<std::string> shown;
  when_shown("Describe", [&](const std::string& dlg) {
    right_click(dlg, 5);
    EXPECT_EQ(state(dlg, "Attach Images..."), "normal");
    EXPECT_EQ(state(dlg, "Remove Selected"), "disabled");
    EXPECT_EQ(state(dlg, "Clear All"), "disabled");

    // Brace quoting keeps the blank in "a b.png" and the braces in "{x}.jpg" inside single list
    // items, giving three paths.
    attach(dlg, "{/pics/a b.png} {/pics/{x}.jpg} /pics/c.gif");
    // The repeated c.gif and the empty item do not become rows, so the list grows only by d.webp,
    // to four rows.
    attach(dlg, "/pics/c.gif {} /pics/d.webp");
    attach(dlg, "");  // a cancelled file dialog changes nothing
    shown = rows(dlg);

    // A y below the last row picks the last row, d.webp, which is what the first Remove Selected
    // below removes.
    right_click(dlg, 400);  // below the last row: the last row
    EXPECT_EQ(state(dlg, "Remove Selected"), "normal");
    EXPECT_EQ(state(dlg, "Clear All"), "normal");
    ip().call({files(dlg), "selection", "clear", 0, "end"});
    ip().call({ctx(dlg), "invoke", "Remove Selected"});  // the right-clicked row
    ip().call({files(dlg), "selection", "set", 0});
    ip().call({ctx(dlg), "invoke", "Remove Selected"});  // the selected row wins
    // With the selection just removed and no new right-click, nothing else is removed. Of the four
    // rows, d.webp and "a b.png" are gone, which leaves "{x}.jpg" and c.gif.
    ip().call({ctx(dlg), "invoke", "Remove Selected"});  // neither: nothing changes
    ip().call({dlg + ".frm.btns.ok", "invoke"});
  });
  const auto result = win()._ask_prompt_with_images("Describe", "Prompt", "");
  EXPECT_EQ(shown, (std::vector<std::string>{"/pics/a b.png", "/pics/{x}.jpg", "/pics/c.gif",
                                             "/pics/d.webp"}));
  const auto calls = dialogs().calls_of("tk_getOpenFile");
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls[0].option("-title"), "Attach images");
  EXPECT_EQ(calls[0].option("-filetypes"),
            "{{Image files} {*.png *.jpg *.jpeg *.webp *.bmp *.gif *.tif *.tiff}} "
            "{{All files} *.*}");
  ASSERT_TRUE(result.has_value());
  // With images attached, the result is a mapping even though its text is empty.
  EXPECT_TRUE(result->is_mapping);
  EXPECT_EQ(result->text, "");
  EXPECT_EQ(result->images, (std::vector<std::string>{"/pics/{x}.jpg", "/pics/c.gif"}));
}

TEST_F(ImageDialog, ClearAllLeavesATextAndCancelGivesNothing) {
  when_shown("Describe", [&](const std::string& dlg) {
    type(dlg, "  plan \n\n");
    attach(dlg, "/a.png");
    right_click(dlg, 2);
    ip().call({ctx(dlg), "invoke", "Clear All"});
    EXPECT_TRUE(rows(dlg).empty());
    // "  plan \n\n" is confirmed as "  plan". Because Clear All removed the only image, the result
    // is plain text rather than a mapping.
    key(text_area(dlg), "<Control-Return>");
  });
  const auto text_only = win()._ask_prompt_with_images("Describe", "Prompt");
  ASSERT_TRUE(text_only.has_value());
  EXPECT_FALSE(text_only->is_mapping);
  EXPECT_EQ(text_only->text, "  plan");

  when_shown("Describe", [&](const std::string& dlg) {
    attach(dlg, "/a.png");
    key(text_area(dlg), "<Escape>");
  });
  // Escape cancels even with an image attached, so the result has no value.
  EXPECT_FALSE(win()._ask_prompt_with_images("Describe", "Prompt").has_value());
}

}  // namespace
