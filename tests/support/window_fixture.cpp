#include "tests/support/window_fixture.hpp"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>

#include "base/paths.hpp"

namespace corvane_test {

TempWorkspace::TempWorkspace() {
  char tmpl[] = "/tmp/corvane-test-XXXXXX";
  char* made = mkdtemp(tmpl);
  if (!made) throw std::runtime_error("mkdtemp failed");
  dir_ = made;
  std::filesystem::create_directories(config_dir());
  old_cwd_ = base::current_dir();
  if (const char* x = getenv("XDG_CONFIG_HOME")) {
    had_xdg_ = true;
    old_xdg_ = x;
  }
  setenv("XDG_CONFIG_HOME", config_dir().c_str(), 1);
  if (chdir(dir_.c_str()) != 0) throw std::runtime_error("chdir failed");
}

TempWorkspace::~TempWorkspace() {
  if (chdir(old_cwd_.c_str()) != 0) {
  }
  if (had_xdg_)
    setenv("XDG_CONFIG_HOME", old_xdg_.c_str(), 1);
  else
    unsetenv("XDG_CONFIG_HOME");
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
}

std::string DialogCall::option(const std::string& name) const {
  for (size_t i = 0; i + 1 < args.size(); ++i)
    if (args[i] == name) return args[i + 1];
  return "";
}

Dialogs::Dialogs(tk::Interp& ip) {
  for (const char* cmd :
       {"tk_messageBox", "tk_getOpenFile", "tk_getSaveFile", "tk_chooseDirectory"}) {
    std::string name = cmd;
    ip.command_named(name, [this, name](const std::vector<std::string>& args) {
      DialogCall call{name, args};
      calls_.push_back(call);
      if (auto it = during_.find(name); it != during_.end() && it->second) it->second();
      auto& queue = answers_[name];
      if (!queue.empty()) {
        std::string v = queue.front();
        queue.pop_front();
        return v;
      }
      if (name == "tk_messageBox") {
        std::string type = call.option("-type");
        if (type == "yesno") return std::string("yes");
        // A question about unsaved text, or about writing over another program's change,
        // that the test did not script is a fault it must show: the test fails, and the
        // command stops as Cancel would have it.
        if (type == "yesnocancel" || type == "okcancel") {
          ADD_FAILURE() << "unscripted question \"" << call.option("-title") << "\": \""
                        << call.option("-message") << "\"";
          return std::string("cancel");
        }
        return std::string("ok");
      }
      return std::string();
    });
  }
}

std::vector<DialogCall> Dialogs::calls_of(const std::string& command) const {
  std::vector<DialogCall> out;
  for (const auto& c : calls_)
    if (c.command == command) out.push_back(c);
  return out;
}

std::string read_file(const std::string& path) {
  return base::read_file(path);
}
void write_file(const std::string& path, const std::string& bytes) {
  base::write_file(path, bytes);
}

void WindowTest::SetUp() {
  workspace_ = std::make_unique<TempWorkspace>();
  if (build_in_setup_) make_window();
}

void WindowTest::TearDown() {
  destroy_window();
  // A job that outlived its window's bounded close must still end: the test program then
  // exits with no thread of the window running, as the program itself does.
  EXPECT_TRUE(tk::join_unfinished_jobs(std::chrono::seconds(60)))
      << "a background job did not end after its window closed";
  workspace_.reset();
}

VUZOVU& WindowTest::make_window(bool debug) {
  destroy_window();
  window_ = std::make_unique<VUZOVU>(debug);
  dialogs_ = std::make_unique<Dialogs>(window_->interp());
  window_->interp().pump_pending();
  return *window_;
}

void WindowTest::destroy_window() {
  dialogs_.reset();
  window_.reset();
}

bool WindowTest::pump_until(const std::function<bool()>& done, int timeout_ms) {
  return ip().pump_until(done, timeout_ms);
}

void WindowTest::press(const tk::Widget& w, const std::string& sequence) {
  ip().call({"update"});
  ip().call({"focus", "-force", w.path()});
  // The window system confirms the focus asynchronously; a key sent before that would go
  // to the widget that had it.
  ASSERT_TRUE(pump_until([&] { return focused() == w.path(); })) << "no focus for " << sequence;
  ip().call({"event", "generate", w.path(), sequence});
  pump();
}

void WindowTest::menu_invoke(const std::string& menu, const std::string& entry) {
  tk::Widget cascade(ip(), win().menubar.call({"entrycget", menu, "-menu"}));
  cascade.call({"invoke", entry});
  pump();
}

bool WindowTest::settle(int timeout_ms) {
  // Tk's update first waits until the display has answered every request the window made,
  // then runs the events that came of them: the <Configure> of the window's first mapping can
  // arrive long after the window was built on a busy machine, and it arms a resize timer.
  // Settled is no timer pending right after such an update.
  return pump_until(
      [&] {
        ip().call({"update"});
        return ip().pending_timers() == 0;
      },
      timeout_ms);
}

std::string WindowTest::text_of(const tk::Widget& w) {
  return w.call({"get", "1.0", "end-1c"});
}

void WindowTest::set_text(const tk::Widget& w, const std::string& text) {
  w.call({"delete", "1.0", "end"});
  w.call({"insert", "1.0", text});
}

}  // namespace corvane_test
