#pragma once
// Test support: a fresh working folder with its own configuration folder, replaced dialog
// commands that record each call and answer from a script, and a fixture that builds a
// fresh main window in them.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tk/interp.hpp"
#include "velda/velda_ide_bootstrap.hpp"

namespace corvane_test {

// A fresh temporary folder made the working directory, with XDG_CONFIG_HOME inside it.
class TempWorkspace {
 public:
  TempWorkspace();
  ~TempWorkspace();
  const std::string& dir() const { return dir_; }
  std::string config_dir() const { return dir_ + "/config"; }
  std::string settings_path() const { return config_dir() + "/corvane/settings.json"; }
  std::string path(const std::string& name) const { return dir_ + "/" + name; }

 private:
  std::string dir_;
  std::string old_cwd_;
  std::string old_xdg_;
  bool had_xdg_ = false;
};

// One recorded call of a dialog command.
struct DialogCall {
  std::string command;
  std::vector<std::string> args;
  // The value given for an option such as "-title", "" when absent.
  std::string option(const std::string& name) const;
};

// Replaces tk_messageBox, tk_getOpenFile, tk_getSaveFile and tk_chooseDirectory.
// Unscripted answers: "ok" for message boxes ("yes" with -type yesno), "" for file dialogs
// (cancel). An unscripted question with -type yesnocancel (whether to save unsaved text) or
// okcancel (whether to write over another program's change) fails the test that meets it and
// answers "cancel".
class Dialogs {
 public:
  explicit Dialogs(tk::Interp& ip);
  void answer(const std::string& command, const std::string& value) {
    answers_[command].push_back(value);
  }
  // Runs `fn` while the dialog is "open" (for tests of what happens during a dialog).
  void during(const std::string& command, std::function<void()> fn) { during_[command] = fn; }
  const std::vector<DialogCall>& calls() const { return calls_; }
  std::vector<DialogCall> calls_of(const std::string& command) const;
  void clear() { calls_.clear(); }

 private:
  std::vector<DialogCall> calls_;
  std::map<std::string, std::deque<std::string>> answers_;
  std::map<std::string, std::function<void()>> during_;
};

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& bytes);

// Builds a fresh VUZOVU in a fresh workspace; tests drive it and pump its events.
class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Builds (or rebuilds, in the same workspace) the window.
  VUZOVU& make_window(bool debug = false);
  void destroy_window();
  VUZOVU& win() { return *window_; }
  tk::Interp& ip() { return window_->interp(); }
  Dialogs& dialogs() { return *dialogs_; }
  bool pump_until(const std::function<bool()>& done, int timeout_ms = 10000);
  void pump() { ip().pump_pending(); }
  // The widget that has the keyboard focus ("" for none).
  std::string focused() { return ip().call({"focus"}); }
  // Gives `w` the keyboard focus, waits until the window system has confirmed it, and sends
  // one key event such as "<Control-z>".
  void press(const tk::Widget& w, const std::string& sequence);
  // Invokes an entry of one of the menu bar's menus, as a click on it would.
  void menu_invoke(const std::string& menu, const std::string& entry);
  // Runs events until no timer of the window is pending, and none is armed by the events the
  // display still owes the window (start-up work has settled). Tests that look at timers or
  // at the layout call it first: the window's own start-up passes would otherwise race them.
  bool settle(int timeout_ms = 10000);
  // Text of a text widget, without Tk's final newline.
  std::string text_of(const tk::Widget& w);
  void set_text(const tk::Widget& w, const std::string& text);

  // Whether make_window should run in SetUp (tests that prepare files first set it false).
  bool build_in_setup_ = true;
  std::unique_ptr<TempWorkspace> workspace_;
  std::unique_ptr<VUZOVU> window_;
  std::unique_ptr<Dialogs> dialogs_;
};

}  // namespace corvane_test
