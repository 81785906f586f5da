#pragma once
// A window whose start-up model discovery has ended, and the reads the GenAI tests share:
// the entries of a menu, a widget's grid options, the saved settings, fake operations.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/window_fixture.hpp"

namespace genai_test {

class GenaiTest : public corvane_test::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    if (window_) wait_for_discovery();
  }

  void wait_for_discovery() {
    ASSERT_TRUE(pump_until([&] { return !win()._genai_loading; }));
  }

  // "label | state" per entry of `menu`; "---" for a separator, "label >" for a cascade.
  std::vector<std::string> entries(const tk::Widget& menu) {
    std::vector<std::string> out;
    std::string last = menu.call({"index", "end"});
    if (last == "none") return out;
    for (int i = 0; i <= std::stoi(last); ++i) {
      std::string type = menu.call({"type", i});
      if (type == "separator") {
        out.push_back("---");
        continue;
      }
      std::string label = menu.call({"entrycget", i, "-label"});
      out.push_back(type == "cascade" ? label + " >"
                                      : label + " | " + menu.call({"entrycget", i, "-state"}));
    }
    return out;
  }
  std::vector<std::string> genai_entries() { return entries(win().genai_menu); }

  // The submenu of the GenAI menu's cascade `label`.
  tk::Widget cascade(const std::string& label) {
    return tk::Widget(ip(), win().genai_menu.call({"entrycget", label, "-menu"}));
  }

  // The labels of a menu's entries (separators read "---").
  std::vector<std::string> labels(const tk::Widget& menu) {
    std::vector<std::string> out;
    std::string last = menu.call({"index", "end"});
    if (last == "none") return out;
    for (int i = 0; i <= std::stoi(last); ++i)
      out.push_back(menu.call({"type", i}) == "separator" ? "---"
                                                          : menu.call({"entrycget", i, "-label"}));
    return out;
  }

  // One grid option of a gridded widget, "" when the widget is not gridded.
  std::string grid_option(const tk::Widget& w, const std::string& option) {
    if (ip().call({"winfo", "manager", w.path()}) != "grid") return "";
    std::vector<std::string> info = tk::list_items(ip().call_obj({"grid", "info", w.path()}));
    for (size_t i = 0; i + 1 < info.size(); i += 2)
      if (info[i] == option) return info[i + 1];
    return "";
  }
  bool gridded(const tk::Widget& w) { return ip().call({"winfo", "manager", w.path()}) == "grid"; }

  bool settings_exist() { return std::filesystem::exists(workspace_->settings_path()); }
  Json settings() { return Json::parse(corvane_test::read_file(workspace_->settings_path())); }
  std::string saved_selection() {
    return settings_exist() ? settings().value("genai-selection", "") : "<no file>";
  }

  OperationPtr start_generate() {
    return win()._start_foreground_operation({.kind = "genai-generate",
                                              .label = "Generate Model & Data",
                                              .header = "GenAI: Generating model and data...",
                                              .status = "GenAI: generating..."});
  }
  OperationPtr start_solve() {
    return win()._start_foreground_operation({.kind = "solve",
                                              .label = "Solve Model",
                                              .header = "Solve: Solving model...",
                                              .status = "Solving model...",
                                              .solver_choice = "gurobi"});
  }

  // Chooses a model as the menu would, so that submissions pass the model check.
  void choose_model(const std::string& provider = "ollama", const std::string& model = "m1") {
    win()._on_select_genai_model(provider, model);
  }

  // The submit button's text, command and state.
  std::string submit_button() {
    const tk::Widget& b = win().genai_submit_button;
    std::string command = b.cget("-command");
    std::string role = command == win()._genai_submit_command      ? "submit"
                       : command == win()._genai_interrupt_command ? "interrupt"
                                                                   : command;
    return win().genai_submit_label_var.get() + " | " + role + " | " + b.cget("-state");
  }
};

}  // namespace genai_test
