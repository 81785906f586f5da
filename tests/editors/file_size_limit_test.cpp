// The program as a user starts it, under a limit on the size of the files it may write (as a
// shell's `ulimit -f`, a login class or a sandbox sets one), with nothing of this test between
// the limit and the program: a save past the limit shows the save's error box and the window
// goes on, the model keeps its old text at both of its names, and nothing is left beside it.
// Closing the window then writes the session and settings files past the limit too: they fail
// as quietly as any failed write of theirs, the old session file stays whole, and the program
// exits as usual. The window is driven from this test's own interpreter through Tk's `send`,
// with scripts of this test only.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/json.hpp"
#include "tests/support/session_history.hpp"
#include "tests/support/window_fixture.hpp"
#include "tk/interp.hpp"

extern char** environ;

namespace file_size_limit_test {

namespace fs = std::filesystem;

// The limit, and the model: 250 KB that a save makes 350 KB.
constexpr rlim_t kLimit = 300 << 10;
constexpr std::size_t kModelBytes = 250 << 10;
constexpr std::size_t kGrowth = 100 << 10;
constexpr int kWaitMs = 120000;  // for anything the program does; it takes well under a second

// Finds the text widget whose first line is the script's argument.
const char* const kFindEditor =
    "{first} {\n"
    "  set queue [list .]\n"
    "  while {[llength $queue]} {\n"
    "    set w [lindex $queue 0]; set queue [lrange $queue 1 end]\n"
    "    if {[winfo class $w] eq {Text} && [$w get 1.0 {1.0 lineend}] eq $first} {return $w}\n"
    "    lappend queue {*}[winfo children $w]\n"
    "  }\n"
    "}";
// Adds the argument's text at the end of the editor, then chooses File > Save once the call
// has returned (the save's box waits in an event loop of its own).
const char* const kTypeAndSave =
    "{w text} {\n"
    "  $w insert end $text\n"
    "  after 0 {[[. cget -menu] entrycget File -menu] invoke Save}\n"
    "}";
// The open message box's message, or "" while none is shown.
const char* const kBoxMessage =
    "{} {\n"
    "  if {![winfo exists .__tk__messagebox] || ![winfo ismapped .__tk__messagebox]} {return {}}\n"
    "  .__tk__messagebox.msg cget -text\n"
    "}";
// Presses the open message box's button named by the argument, once this call has returned.
const char* const kPress = "{button} {after 0 [list .__tk__messagebox.$button invoke]}";
// Closes the window as the window manager does.
const char* const kClose = "{} {after 0 [wm protocol . WM_DELETE_WINDOW]}";

class UnderAFileSizeLimit : public ::testing::Test {
 protected:
  void SetUp() override {
    asker_.call({"wm", "withdraw", "."});
    asker_.pump_pending();
  }
  void TearDown() override {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }

  std::string path(const std::string& name) { return ws_.path(name); }

  // Starts the program in the workspace, its signals as a fresh login's, and limits the size
  // of the files it writes.
  void start() {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
      const std::string s = *e;
      if (s.rfind("XDG_CONFIG_HOME=", 0) != 0 && s.rfind("XDG_CACHE_HOME=", 0) != 0)
        env.push_back(s);
    }
    env.push_back("XDG_CONFIG_HOME=" + ws_.config_dir());
    env.push_back("XDG_CACHE_HOME=" + path("cache"));
    std::vector<char*> envp, argv;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = std::string(CORVANE_BUILD_DIR) + "/corvane";
    argv = {program.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, ws_.dir().c_str());
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const std::string errors = path("stderr.txt");
    posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGXFSZ);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
    const int rc = posix_spawn(&pid_, program.c_str(), &actions, &attr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    ASSERT_EQ(rc, 0) << std::strerror(rc);
    const rlimit limit{kLimit, kLimit};
    ASSERT_EQ(::prlimit(pid_, RLIMIT_FSIZE, &limit, nullptr), 0) << std::strerror(errno);
  }
  // Whether the program is still running.
  bool alive() { return pid_ > 0 && ::waitpid(pid_, &status_, WNOHANG) == 0; }
  std::string ended() {
    if (alive()) return "running";
    pid_ = 0;
    if (WIFSIGNALED(status_)) return "killed by signal " + std::to_string(WTERMSIG(status_));
    return "exited with " + std::to_string(WEXITSTATUS(status_));
  }
  // Runs `lambda` with `args` in the program; none where it does not answer (yet).
  std::optional<std::string> ask(const char* lambda, const std::vector<std::string>& args = {}) {
    // The program's interpreter is the one that answers with its process id.
    for (const std::string& name : tk::list_items(asker_.call_obj({"winfo", "interps"}))) {
      if (!app_.empty()) break;
      try {
        if (asker_.call({"send", name, "pid"}) == std::to_string(pid_)) app_ = name;
      } catch (const tk::TclError&) {
        // An interpreter that is gone, or another that does not answer: not the program's.
      }
    }
    if (app_.empty()) return std::nullopt;
    std::vector<tk::Obj> words = {"apply", lambda};
    for (const std::string& a : args) words.push_back(a);
    try {
      return asker_.call({"send", app_, tk::Obj(words)});
    } catch (const tk::TclError&) {
      return std::nullopt;
    }
  }
  // Waits until `done` holds or the program ended; whether it held.
  bool wait_for(const std::function<bool()>& done) {
    return asker_.pump_until([&] { return !alive() || done(); }, kWaitMs) && alive();
  }
  // Waits for a message box and gives its message.
  std::string box_message() {
    std::string message;
    wait_for([&] {
      message = ask(kBoxMessage).value_or("");
      return !message.empty();
    });
    return message;
  }

  std::vector<std::string> names_ending(const std::string& ending) {
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(ws_.dir())) {
      const std::string name = e.path().filename().string();
      if (name.size() >= ending.size() &&
          name.compare(name.size() - ending.size(), ending.size(), ending) == 0)
        out.push_back(name);
    }
    return out;
  }

  corvane_test::TempWorkspace ws_;
  tk::Interp asker_;
  std::string app_;
  pid_t pid_ = 0;
  int status_ = 0;
};

TEST_F(UnderAFileSizeLimit, ASavePastTheLimitShowsTheBoxAndTheWindowAndTheOldTextStay) {
  std::string model = "# plan\n";
  while (model.size() < kModelBytes) model += "subject to row: x + y <= 1;  # a line of the plan\n";
  std::string growth;
  while (growth.size() < kGrowth) growth += "# a line typed before the save\n";
  // An earlier history larger than the limit, so the session file's rewrite meets it too.
  const std::string history = corvane_test::session_history_text(400);
  ASSERT_GT(history.size(), kLimit);

  for (const bool second_name : {false, true}) {
    SCOPED_TRACE(second_name ? "a model with a second name" : "a model with one name");
    const std::string at = path(second_name ? "linked.mod" : "plan.mod");
    const std::string other = path("real/linked.mod");
    fs::remove_all(path("real"));
    fs::remove(at);
    corvane_test::write_file(at, model);
    if (second_name) {
      fs::create_directories(path("real"));
      fs::create_hard_link(at, other);
    }
    Json session = Json::parse(history);
    session["model_file"] = at;
    corvane_test::write_file(path(".velda_session"), session.dump(2));
    const std::string session_before = corvane_test::read_file(path(".velda_session"));
    app_.clear();

    start();
    ASSERT_FALSE(HasFatalFailure());
    std::string editor;
    ASSERT_TRUE(wait_for([&] {
      editor = ask(kFindEditor, {"# plan"}).value_or("");
      return !editor.empty();
    })) << ended();
    ASSERT_TRUE(ask(kTypeAndSave, {editor, growth}));

    EXPECT_EQ(box_message(), "Failed to save the file: [Errno 27] File too large: '" + at + "'")
        << ended();
    ASSERT_TRUE(ask(kPress, {"ok"}));
    // The window answers once the box is gone, and still holds the typed text.
    ASSERT_TRUE(wait_for([&] { return ask(kBoxMessage) == ""; })) << ended();
    EXPECT_EQ(ask("{w} {$w count -chars 1.0 end}", {editor}),
              std::to_string(model.size() + growth.size() + 1));
    EXPECT_TRUE(corvane_test::read_file(at) == model);
    if (second_name) {
      EXPECT_TRUE(corvane_test::read_file(other) == model);
    }
    EXPECT_TRUE(names_ending(".tmp").empty()) << names_ending(".tmp").front();
    for (const std::string& copy : {std::string(".before-save-")}) {
      for (const auto& e : fs::recursive_directory_iterator(ws_.dir()))
        EXPECT_EQ(e.path().filename().string().find(copy), std::string::npos) << e.path();
    }

    // Closed with the text unsaved: No to the question, and the program ends as usual, its
    // session file as it was.
    ASSERT_TRUE(ask(kClose));
    EXPECT_EQ(box_message(), "Save changes to " + fs::path(at).filename().string() + "?");
    ASSERT_TRUE(ask(kPress, {"no"}));
    asker_.pump_until([&] { return !alive(); }, kWaitMs);
    const std::string told = corvane_test::read_file(path("stderr.txt"));
    EXPECT_EQ(ended(), "exited with 0") << told;
    EXPECT_NE(told.find("[Errno 27] File too large: '" + path(".velda_session") + "'"),
              std::string::npos)
        << told;
    EXPECT_TRUE(corvane_test::read_file(path(".velda_session")) == session_before);
    EXPECT_TRUE(names_ending(".tmp").empty()) << names_ending(".tmp").front();
  }
}

}  // namespace file_size_limit_test
