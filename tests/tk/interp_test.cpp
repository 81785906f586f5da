/*
 * Tests for the Tk wrapper. They check that text passes unchanged through widgets, Tcl variables
 * and C++ commands. They also cover exceptions raised in callbacks, commands deleted by their own
 * call, timers, posting work from other threads, shutdown, and bindings that break.
 */
#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "tk/interp.hpp"
#include "tk/vars.hpp"
#include "tk/widget.hpp"

namespace {

// A function-local static, so every test shares one list built on first use. It holds Tcl
// metacharacters, an embedded NUL (needing the explicit length 10), multi-byte UTF-8, four-byte
// sequences, and a 1 MiB string.
const std::vector<std::string>& hostile_strings() {
  static const std::vector<std::string> cases = {
      "[exit 1] $x {unbalanced \\ \"q",
      std::string("nul\0inside", 10),
      "caf\xC3\xA9",
      "smile \xF0\x9F\x98\x80 and \xF0\x9F\x98\x80",
      std::string(1 << 20, 'x'),
  };
  return cases;
}

// Each string goes through three widget kinds (text content, a label option, a menu entry label)
// and must come back byte for byte.
TEST(TkLayer, HostileStringsRoundTripThroughWidgets) {
  tk::Interp ip;
  tk::Widget text = tk::make(ip, "text", ".t");
  tk::Widget label = tk::make(ip, "ttk::label", ".l");
  tk::Widget menu = tk::make(ip, "menu", ".m");
  for (const std::string& s : hostile_strings()) {
    text.call({"delete", "1.0", "end"});
    text.call({"insert", "1.0", s});
    EXPECT_EQ(text.call({"get", "1.0", "end-1c"}), s);
    label.configure({"-text", s});
    EXPECT_EQ(label.cget("-text"), s);
    menu.call({"add", "command", "-label", s});
    EXPECT_EQ(menu.call({"entrycget", "last", "-label"}), s);
  }
}

TEST(TkLayer, AstralCharactersCountAsTwoTkCharacters) {
  tk::Interp ip;
  tk::Widget text = tk::make(ip, "text", ".t");
  // The literal is split after the escape so that "b" is not read as part of the hex escape.
  text.call({"insert", "1.0",
             "a\xF0\x9F\x98\x80"
             "b"});
  // The expected "b" sits at index 3: "a" is at 0 and the four-byte character takes indices 1 and
  // 2.
  EXPECT_EQ(text.call({"get", "1.3", "1.4"}), "b");
}

TEST(TkLayer, CommandsReceiveWordsUnchangedAndVariablesAreTyped) {
  tk::Interp ip;
  std::vector<std::string> seen;
  std::string cmd = ip.command([&](const std::vector<std::string>& args) {
    seen = args;
    return std::string("r\xC3\xA9sult");
  });
  const std::string& hostile = hostile_strings()[0];
  // The callback's return value becomes the Tcl result, and each word arrives as given, without
  // Tcl substitution.
  EXPECT_EQ(ip.call({cmd, hostile, "\xF0\x9F\x98\x80"}), "r\xC3\xA9sult");
  EXPECT_EQ(seen, (std::vector<std::string>{hostile, "\xF0\x9F\x98\x80"}));

  tk::StringVar s(ip, hostile);
  EXPECT_EQ(s.get(), hostile);
  tk::BooleanVar b(ip, true);
  EXPECT_TRUE(b.get());
  tk::IntVar i(ip, 12);
  // The variable is set from Tcl as a string, and the test expects IntVar::get to yield 13 from
  // "13.7".
  ip.call({"set", i.name(), "13.7"});
  EXPECT_EQ(i.get(), 13);
}

TEST(TkLayer, ExceptionInCallbackIsReportedAndWindowLivesOn) {
  tk::Interp ip;
  std::string cmd = ip.command(
      [](const std::vector<std::string>&) -> std::string { throw base::IOError("disk gone"); });
  testing::internal::CaptureStderr();
  // guarded in run_command catches the exception and writes it to stderr, so the Tcl call still
  // succeeds.
  EXPECT_NO_THROW(ip.call({cmd}));
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("IOError: disk gone"), std::string::npos);
  // The root window still exists after the failed callback.
  EXPECT_EQ(ip.call({"winfo", "exists", "."}), "1");
}

// A menu entry that rebuilds its own menu deletes the command still running; its callback
// (and what it holds) must live until the call returns, then be freed.
TEST(TkLayer, CommandDeletedByItsOwnCallIsFreedOnlyAfterItReturns) {
  tk::Interp ip;
  tk::Widget menu = tk::make(ip, "menu", ".m");
  auto held = std::make_shared<std::string>("still here");
  // Statics, so the callback can look at them without reading its own (possibly freed) captures.
  static std::weak_ptr<std::string> watch;
  // This records, from inside the callback, whether the shared string survived delete_command.
  static bool alive_after_delete;
  watch = held;
  alive_after_delete = false;
  std::string seen_after_delete;
  std::string cmd;
  cmd = ip.command([&ip, &menu, &seen_after_delete, &cmd, held](const std::vector<std::string>&) {
    menu.call({"delete", "0", "end"});
    ip.delete_command(cmd);
    alive_after_delete = !watch.expired();
    seen_after_delete = *held;
    return std::string();
  });
  // After the reset, the lambda's copy is the only owner, so watch expires exactly when the
  // command's data is freed.
  held.reset();
  menu.call({"add", "command", "-label", "Rebuild", "-command", cmd});
  menu.call({"invoke", "Rebuild"});
  EXPECT_TRUE(alive_after_delete);
  EXPECT_EQ(seen_after_delete, "still here");
  // Once invoke returns, Tcl_Release has freed the command data and with it the captured pointer.
  EXPECT_TRUE(watch.expired());
  // The deleted name is no longer a Tcl command.
  EXPECT_THROW(ip.call({cmd}), tk::TclError);
}

TEST(TkLayer, TclErrorsThrowTclError) {
  tk::Interp ip;
  EXPECT_THROW(ip.call({"no-such-command"}), tk::TclError);
}

TEST(TkLayer, TimersRunOnceAndCancelledOnesNever) {
  tk::Interp ip;
  int fired = 0, cancelled = 0, idle = 0;
  ip.after(1, [&] { ++fired; });
  std::string id = ip.after(1, [&] { ++cancelled; });
  ip.after_cancel(id);
  // Cancelling an id that is not pending does nothing.
  ip.after_cancel("timer#unknown");
  ip.after_idle([&] { ++idle; });
  ASSERT_TRUE(ip.pump_until([&] { return fired == 1 && idle == 1; }));
  // This drains anything left, so a cancelled timer that still fired would show up here.
  ip.pump_pending();
  EXPECT_EQ(cancelled, 0);
  EXPECT_EQ(fired, 1);
}

TEST(TkLayer, PostsFromEightThreadsArriveInOrderOnTkThread) {
  tk::Interp ip;
  const int per_thread = 200;
  std::vector<std::vector<int>> seen(8);
  // Posted work must run on the thread that calls pump_until, which is the thread that created ip.
  std::thread::id tk_thread = std::this_thread::get_id();
  bool wrong_thread = false;
  int total = 0;
  std::vector<std::thread> workers;
  for (int t = 0; t < 8; ++t) {
    workers.emplace_back([&, t] {
      for (int k = 0; k < per_thread; ++k)
        tk::post([&, t, k] {
          if (std::this_thread::get_id() != tk_thread) wrong_thread = true;
          seen[t].push_back(k);
          ++total;
        });
    });
  }
  for (auto& w : workers) w.join();
  ASSERT_TRUE(ip.pump_until([&] { return total == 8 * per_thread; }));
  EXPECT_FALSE(wrong_thread);
  for (auto& s : seen) {
    ASSERT_EQ(s.size(), static_cast<size_t>(per_thread));
    for (int k = 0; k < per_thread; ++k) EXPECT_EQ(s[k], k);
  }
}

TEST(TkLayer, PostsAfterShutdownAreDropped) {
  tk::Interp ip;
  bool ran_before = false, ran_after = false;
  tk::post([&] { ran_before = true; });
  ASSERT_TRUE(ip.pump_until([&] { return ran_before; }));
  ip.shutdown();
  // The post comes from another thread after shutdown, and the test expects it to be dropped
  // rather than run by the next pump.
  std::thread([&] { tk::post([&] { ran_after = true; }); }).join();
  ip.pump_pending();
  EXPECT_FALSE(ran_after);
}

TEST(TkLayer, BindingCallbackGetsFieldsAndCanBreak) {
  tk::Interp ip;
  tk::Widget text = tk::make(ip, "text", ".t");
  ip.call({"pack", text.path()});
  std::string widget_seen;
  ip.bind(text.path(), "<Key-x>",
          [&](const std::vector<std::string>& a) {
            widget_seen = a.at(0);
            // bind registers the command with breaks set, so this result becomes TCL_BREAK and the
            // Text class binding is skipped.
            return std::string("break");
          },
          {"%W"});
  ip.call({"focus", "-force", text.path()});
  // update lets the forced focus take effect before the key event is generated.
  ip.call({"update"});
  ip.call({"event", "generate", text.path(), "<Key-x>"});
  ip.pump_pending();
  EXPECT_EQ(widget_seen, text.path());
  EXPECT_EQ(text.call({"get", "1.0", "end-1c"}), "");  // the class binding did not insert
}

}  // namespace
