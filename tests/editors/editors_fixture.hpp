#pragma once
// A window with helpers to read the editor notebook's state and to press keys in a widget.
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/window_fixture.hpp"

namespace corvane_test {

// XDG_CACHE_HOME pointed at `folder` for as long as it lives, then as it was: copies of old text
// that a write in place keeps outside the file's folder go there.
class CacheFolder {
 public:
  explicit CacheFolder(const std::string& folder) {
    if (const char* was = std::getenv("XDG_CACHE_HOME")) old_ = was;
    ::setenv("XDG_CACHE_HOME", folder.c_str(), 1);
  }
  ~CacheFolder() {
    if (old_)
      ::setenv("XDG_CACHE_HOME", old_->c_str(), 1);
    else
      ::unsetenv("XDG_CACHE_HOME");
  }
  CacheFolder(const CacheFolder&) = delete;
  CacheFolder& operator=(const CacheFolder&) = delete;

 private:
  std::optional<std::string> old_;
};

class EditorsTest : public WindowTest {
 protected:
  // Lets the start-up events run and gives the application the keyboard focus, as a user's
  // window has it.
  void SetUp() override {
    WindowTest::SetUp();
    ip().call({"update"});
    ip().call({"focus", "-force", "."});
    ip().call({"update"});
  }
  std::string tab_title(const tk::Widget& page) {
    return win().editor_notebook.call({"tab", page.path(), "-text"});
  }
  std::string selected_tab() { return win().editor_notebook.call({"select"}); }
  // Puts `text` into an editor as a separate step of its undo history.
  void type_step(const tk::Widget& editor, const std::string& text) {
    editor.call({"insert", "end", text});
    editor.call({"edit", "separator"});
  }
  // The Save-changes questions asked so far, and their messages; with "okcancel", the
  // questions whether to write over another program's change.
  std::vector<DialogCall> questions(const std::string& type = "yesnocancel") {
    std::vector<DialogCall> out;
    for (const auto& call : dialogs().calls_of("tk_messageBox"))
      if (call.option("-type") == type) out.push_back(call);
    return out;
  }
  std::vector<std::string> question_texts(const std::string& type = "yesnocancel") {
    std::vector<std::string> out;
    for (const auto& call : questions(type)) out.push_back(call.option("-message"));
    return out;
  }
  // Everything a file command may change, to compare before and after.
  struct Snapshot {
    std::string model, data, model_title, data_title, selected;
    std::optional<std::string> model_file, data_file;
    bool operator==(const Snapshot&) const = default;
  };
  Snapshot snapshot() {
    return {text_of(win().model_text),
            text_of(win().data_text),
            tab_title(win().model_frame),
            tab_title(win().data_frame),
            selected_tab(),
            win().model_file,
            win().data_file};
  }
};

}  // namespace corvane_test
