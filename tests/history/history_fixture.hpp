#pragma once
// A window with a few output sessions in its history, and the moves a user makes on the
// history list: right-clicking a row, choosing a context-menu entry, answering a dialog.
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/window_fixture.hpp"

namespace history_test {

class HistoryTest : public corvane_test::WindowTest {
 protected:
  // A new window in the same workspace, without the session file of the one before.
  void fresh_window() {
    // The old window goes first: its session writer may still be writing the file it leaves.
    destroy_window();
    std::filesystem::remove(workspace_->path(".velda_session"));
    make_window();
  }

  // Opens one session per header, in the order given; returns their ids newest first, which
  // is the order of the history rows.
  std::vector<std::string> open_sessions(const std::vector<std::string>& headers) {
    std::vector<std::string> ids;
    for (const auto& h : headers) ids.insert(ids.begin(), win()._clear_output(h));
    return ids;
  }

  std::vector<std::string> rows() {
    std::vector<std::string> out;
    const int n = std::stoi(win().request_listbox.call({"size"}));
    for (int i = 0; i < n; ++i) out.push_back(win().request_listbox.call({"get", i}));
    return out;
  }

  std::string selected_rows() { return win().request_listbox.call({"curselection"}); }

  // A right click on the list at the height of `row` (below the last row when row is -1).
  void right_click_row(int row) {
    ip().call({"update"});
    const tk::Widget& list = win().request_listbox;
    int y = std::stoi(list.cget("-height")) * 100;
    if (row >= 0) {
      list.call({"see", row});
      ip().call({"update"});
      const std::string box = list.call({"bbox", row});
      int bx = 0, by = 0, bw = 0, bh = 0;
      std::sscanf(box.c_str(), "%d %d %d %d", &bx, &by, &bw, &bh);
      y = by + bh / 2;
    }
    ip().call({"event", "generate", list.path(), "<Button-3>", "-x", 5, "-y", y});
    pump();
    const std::string& menu = win().request_context_menu.path();
    if (!menu.empty() && ip().call({"winfo", "ismapped", menu}) == "1") ip().call({menu, "unpost"});
  }

  // (label, state) per menu entry; a separator reads ("-", "").
  std::vector<std::pair<std::string, std::string>> menu_entries() {
    std::vector<std::pair<std::string, std::string>> out;
    const tk::Widget& menu = win().request_context_menu;
    const std::string last = menu.call({"index", "end"});
    if (last == "none") return out;
    for (int i = 0; i <= std::stoi(last); ++i) {
      if (menu.call({"type", i}) == "separator")
        out.emplace_back("-", "");
      else
        out.emplace_back(menu.call({"entrycget", i, "-label"}),
                         menu.call({"entrycget", i, "-state"}));
    }
    return out;
  }

  // Right-clicks `row` and chooses the context-menu entry `label`.
  void choose(int row, const std::string& label) {
    right_click_row(row);
    win().request_context_menu.call({"invoke", label});
    pump();
  }

  // The elements of a Tcl list.
  static std::vector<std::string> items_of(const tk::Obj& list) {
    int n = 0;
    Tcl_Obj** items = nullptr;
    Tcl_ListObjGetElements(nullptr, list.get(), &n, &items);
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) out.push_back(tk::from_tcl(items[i]));
    return out;
  }

  // Paths of the top-level windows with that title.
  std::vector<std::string> toplevels_titled(const std::string& title) {
    std::vector<std::string> out;
    for (const auto& path : items_of(ip().call_obj({"winfo", "children", "."}))) {
      if (ip().call({"winfo", "class", path}) == "Toplevel" &&
          ip().call({"wm", "title", path}) == title)
        out.push_back(path);
    }
    return out;
  }

  // Once a top-level window titled `title` is shown, runs `act` with its path. Used to answer
  // a modal dialog whose opening call waits for it to close. A dialog still open some time
  // after `act` is destroyed, so that a failing test ends instead of waiting for ever.
  void when_shown(const std::string& title, std::function<void(const std::string&)> act) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    poll_for(title, act, deadline);
  }

  // Gives `widget` the keyboard focus and waits until it has it.
  void focus_on(const std::string& widget) {
    ip().call({"focus", "-force", widget});
    ip().pump_until([&] { return ip().call({"focus"}) == widget; }, 10000);
  }

  std::vector<corvane_test::DialogCall> boxes() { return dialogs().calls_of("tk_messageBox"); }

 private:
  void poll_for(const std::string& title, std::function<void(const std::string&)> act,
                std::chrono::steady_clock::time_point deadline) {
    ip().after(10, [this, title, act, deadline] {
      auto found = toplevels_titled(title);
      if (!found.empty()) {
        const std::string dlg = found.front();
        act(dlg);
        ip().after(10000, [this, dlg] {
          if (ip().call({"winfo", "exists", dlg}) == "1") {
            ADD_FAILURE() << dlg << " was left open";
            ip().call({"destroy", dlg});
          }
        });
      } else if (std::chrono::steady_clock::now() < deadline) {
        poll_for(title, act, deadline);
      }
    });
  }
};

}  // namespace history_test
