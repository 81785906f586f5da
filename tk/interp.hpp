#pragma once
// One Tcl interpreter with Tk loaded. Every call passes its words as separate Tcl_Objs;
// scripts are only ever built as lists that name a registered command.
#include <tcl.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/error.hpp"
#include "tk/obj.hpp"

union _XEvent;  // Xlib's event, named here without Xlib's macros

namespace tk {

// A Tcl error raised by a call, apart from other failures.
class TclError : public base::Error {
 public:
  explicit TclError(const std::string& message) : base::Error("TclError", message) {}
};

// A C++ command callable from Tcl: gets the words after the command name, gives the result.
using Callback = std::function<std::string(const std::vector<std::string>& args)>;

class Interp {
 public:
  Interp();  // creates the interpreter and loads Tk; throws TclError without a display
  ~Interp();
  Interp(const Interp&) = delete;
  Interp& operator=(const Interp&) = delete;

  Tcl_Interp* raw() const { return interp_; }

  // Runs one command whose words are given as separate objects; throws TclError.
  Obj call_obj(const std::vector<Obj>& words);
  std::string call(const std::vector<Obj>& words) { return call_obj(words).str(); }
  // Runs a script written into the program itself; never pass outside text here.
  std::string eval_constant(const char* script);

  // Registers a C++ command under a unique name and returns that name. When `breaks` is set,
  // a callback that returns "break" ends the Tk binding that called it.
  std::string command(Callback fn, const std::string& hint = "cb", bool breaks = false);
  // Registers under an exact name (for commands Tk itself calls, such as bgerror).
  void command_named(const std::string& name, Callback fn);
  void delete_command(const std::string& name);

  // bind tag sequence: runs `fn` with the given %-fields (e.g. "%W", "%x") as its arguments.
  // `add` keeps existing bindings (Tk's "+" form). A callback returning "break" breaks.
  std::string bind(const std::string& tag, const std::string& sequence, Callback fn,
                   const std::vector<std::string>& fields = {}, bool add = false);

  // Timers on the Tk thread. Ids are opaque texts; cancelling an unknown id does nothing.
  std::string after(int ms, std::function<void()> fn);
  std::string after_idle(std::function<void()> fn);
  void after_cancel(const std::string& id);
  bool timer_pending(const std::string& id) const { return timers_.count(id) > 0; }
  size_t pending_timers() const { return timers_.size(); }

  // Keeps the font `name` loaded until the root window goes. Tk unloads a font when its last
  // user lets go and loads it afresh (a font match over every installed font) for the next:
  // every text widget starts with TkFixedFont before it takes its own font, and every
  // `font actual` query loads and unloads the font it asks about.
  void keep_font_loaded(const std::string& name);

  // A fresh widget path below `parent` ("." for the root), e.g. ".menubar3".
  std::string child_path(const std::string& parent, const std::string& role);

  // Event loop: runs until quit() or the root window is destroyed.
  void mainloop();
  void quit() { quit_requested_ = true; }
  // Processes pending events without waiting.
  void pump_pending();
  // Processes events until `done` holds or `timeout_ms` passes; says whether it held.
  bool pump_until(const std::function<bool()>& done, int timeout_ms = 5000);

  // After this, posts from other threads are dropped.
  void shutdown();

  // Runs a callback with exceptions contained: reports kind and message on standard error.
  static void guarded(const std::function<void()>& fn);

 private:
  struct Timer;
  static void fire_timer(ClientData data);
  std::string add_timer(std::function<void()> fn, int ms, bool idle);
  static void release_fonts_on_destroy(ClientData data, ::_XEvent* event);
  void release_fonts();

  Tcl_Interp* interp_ = nullptr;
  std::map<std::string, std::unique_ptr<Timer>> timers_;
  std::vector<Tcl_Obj*> held_fonts_;  // each holds one use of its font
  long next_id_ = 0;
  bool quit_requested_ = false;
};

// Makes the calling thread the Tk thread for post(); each new interpreter starts afresh.
void start_posting();

// Hands `fn` to the Tk thread, first in first out; callable from any thread. Dropped once
// the window has started shutting down.
void post(std::function<void()> fn);

}  // namespace tk
