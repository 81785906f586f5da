// Hand-offs from worker threads run only in a turn of the event loop that services them, never
// inside Tk's own limited servicing (window events only, idle tasks); a real message box handed
// over while a text widget scrolls opens after the scroll and takes its key; and no dialog
// opens inside the scroll, whoever asks for it there.
#include <tcl.h>
#include <tk.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tk/dialogs.hpp"
#include "tk/interp.hpp"

namespace {

// Posts `fn` from a worker thread and waits until it is queued.
void post_from_worker(std::function<void()> fn) {
  std::thread([fn = std::move(fn)]() mutable { tk::post(std::move(fn)); }).join();
}

struct LimitedServicing {
  const char* name;
  std::function<void(tk::Interp&)> run;
};

TEST(HandOffs, WaitForATurnOfTheEventLoopThatServicesThem) {
  const std::vector<LimitedServicing> cases = {
      {"window events only",
       [](tk::Interp&) {
         while (Tcl_DoOneEvent(TCL_WINDOW_EVENTS | TCL_DONT_WAIT)) {
         }
       }},
      {"Tk's wait for window events", [](tk::Interp&) { Tcl_ServiceEvent(TCL_WINDOW_EVENTS); }},
      {"update idletasks",
       [](tk::Interp& ip) {
         ip.call({"update", "idletasks"});
       }},
      {"timer events only",
       [](tk::Interp&) {
         while (Tcl_DoOneEvent(TCL_TIMER_EVENTS | TCL_DONT_WAIT)) {
         }
       }},
  };
  for (const LimitedServicing& limited : cases) {
    tk::Interp ip;
    std::vector<int> ran;
    for (int k = 0; k < 3; ++k) post_from_worker([&ran, k] { ran.push_back(k); });
    limited.run(ip);
    EXPECT_EQ(ran, std::vector<int>{}) << limited.name;
    ip.pump_pending();
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2})) << limited.name;
    ip.pump_pending();
    EXPECT_EQ(ran.size(), 3u) << limited.name;
  }
}

// A text widget of 200 lines, drawn, and a driver for Tk's message box: on a timer that the
// box's modal wait services, the focus goes to the box's button, and once the window system
// has confirmed it a Return is queued as a typed one would be.
class ScrollingText : public ::testing::Test {
 protected:
  void SetUp() override {
    ip.call({"text", ".t", "-height", "10", "-width", "40"});
    ip.call({"pack", ".t"});
    for (int i = 0; i < 200; ++i)
      ip.call({".t", "insert", "end", "line " + std::to_string(i) + "\n"});
    ip.call({"update"});
    ASSERT_TRUE(ip.pump_until([&] { return ip.call({"winfo", "viewable", ".t"}) == "1"; }));
    ip.pump_pending();
  }

  void answer_box_by_key() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    drive_ = [this, deadline] {
      const std::string ok = box + ".ok";
      const bool shown =
          ip.call({"winfo", "exists", ok}) == "1" && ip.call({"winfo", "viewable", box}) == "1";
      if (box_exists() && scrolling) box_in_scroll = true;
      if (std::chrono::steady_clock::now() > deadline) {
        // The key never arrived: this box's wait, and that of any box after it, ends here so
        // that the test can say so.
        gave_up = true;
        if (box_exists()) ip.call({"set", "::tk::Priv(button)", "ok"});
        ip.after(10, drive_);
        return;
      }
      if (shown && !focus_asked_) {
        ip.call({"focus", "-force", ok});
        focus_asked_ = true;
      } else if (shown && !key_sent && ip.call({"focus"}) == ok) {
        ip.call({"event", "generate", ok, "<Key-Return>", "-when", "tail"});
        key_sent = true;
      }
      ip.after(10, drive_);
    };
    ip.after(10, drive_);
  }

  // The wheel scrolls the text; its redraw copies the lines that stay and waits for the
  // window system's answer to that copy, servicing window events alone meanwhile.
  void scroll() {
    ip.call({".t", "yview", "scroll", "3", "units"});
    scrolling = true;
    while (Tcl_DoOneEvent(TCL_IDLE_EVENTS | TCL_DONT_WAIT)) {
    }
    scrolling = false;
  }

  // Whether a queued event of the text runs: the window goes on answering.
  bool answers() {
    int probes = 0;
    const std::string probe = ip.command([&](const std::vector<std::string>&) {
      ++probes;
      return std::string();
    });
    ip.call({"bind", ".t", "<<Probe>>", probe});
    ip.call({"event", "generate", ".t", "<<Probe>>", "-when", "tail"});
    const bool ran = ip.pump_until([&] { return probes == 1; });
    ip.call({"bind", ".t", "<<Probe>>", ""});
    return ran;
  }

  bool box_exists() { return ip.call({"winfo", "exists", box}) == "1"; }

  tk::Interp ip;
  const std::string box = ".__tk__messagebox";
  bool scrolling = false, key_sent = false, gave_up = false;
  bool box_in_scroll = false;  // a box was there while the scroll ran

 private:
  std::function<void()> drive_;
  bool focus_asked_ = false;
};

TEST_F(ScrollingText, AMessageBoxHandedOverMeanwhileOpensAfterTheScrollAndTakesItsKey) {
  answer_box_by_key();
  std::string answer;
  bool opened_in_scroll = false;
  post_from_worker([&] {
    opened_in_scroll = scrolling;
    answer = tk::tk_dialog(
        ip, {"tk_messageBox", "-title", "Failure", "-message", "It failed.", "-type", "ok"});
  });
  scroll();
  ASSERT_TRUE(ip.pump_until([&] { return !answer.empty() || gave_up; }, 20000));
  EXPECT_FALSE(opened_in_scroll);
  EXPECT_FALSE(box_in_scroll);
  EXPECT_FALSE(gave_up);
  EXPECT_TRUE(key_sent);
  EXPECT_EQ(answer, "ok");
  EXPECT_TRUE(answers());
}

// Work that some other event source runs whatever Tk services, as a hand-off once did.
struct Careless {
  Tcl_Event header;  // must come first
  std::function<void()>* fn;
};

void queue_careless(std::function<void()> fn) {
  auto* ev = reinterpret_cast<Careless*>(ckalloc(sizeof(Careless)));
  ev->header.proc = [](Tcl_Event* e, int) {
    std::unique_ptr<std::function<void()>> fn(reinterpret_cast<Careless*>(e)->fn);
    (*fn)();
    return 1;
  };
  ev->header.nextPtr = nullptr;
  ev->fn = new std::function<void()>(std::move(fn));
  Tcl_QueueEvent(&ev->header, TCL_QUEUE_TAIL);
}

TEST_F(ScrollingText, NoDialogOpensWhileTheScrollHoldsBackEvents) {
  answer_box_by_key();
  bool ran_in_scroll = false;
  std::string message_answer, question_failure;
  queue_careless([&] {
    ran_in_scroll = scrolling;
    // A message is shown later; the call does not wait for it.
    message_answer = tk::tk_dialog(
        ip, {"tk_messageBox", "-title", "Failure", "-message", "It failed.", "-type", "ok"});
    // A question cannot wait, and is not asked.
    try {
      tk::tk_dialog(ip,
                    {"tk_messageBox", "-title", "Go on?", "-message", "Go on?", "-type", "yesno"});
    } catch (const tk::TclError& e) {
      question_failure = e.what();
    }
    if (box_exists()) box_in_scroll = true;
  });
  scroll();
  ASSERT_TRUE(ran_in_scroll);  // the careless source did run inside the scroll
  EXPECT_FALSE(box_in_scroll);
  EXPECT_EQ(message_answer, "ok");
  EXPECT_NE(question_failure.find("cannot open"), std::string::npos) << question_failure;
  // The message opens at the next full turn of the event loop and takes its key.
  ASSERT_TRUE(ip.pump_until([&] { return (key_sent && !box_exists()) || gave_up; }, 20000));
  EXPECT_FALSE(gave_up);
  EXPECT_TRUE(answers());
}

}  // namespace
