/*
 * Wraps one Tcl interpreter with Tk loaded: it creates and tears down the interpreter, evaluates
 * word lists, and registers C++ callbacks as Tcl commands. Command data is kept alive through
 * Tcl_Preserve and Tcl_EventuallyFree, so a command deleted during its own call is freed only
 * afterwards. One-shot timers and idle calls live in timers_, keyed by id, while Tcl holds raw
 * pointers to them. Callbacks run through guarded, which reports exceptions on stderr instead of
 * letting them cross Tcl frames. Command names, timer ids and child paths all draw on the single
 * counter next_id_.
 */
#include "tk/interp.hpp"

#include <tk.h>

#include <chrono>
#include <iostream>

namespace tk {

// Owned by timers_. Its raw pointer is the Tcl client data, and token is set only for non-idle
// timers.
struct Interp::Timer {
  Interp* owner;
  std::string id;
  std::function<void()> fn;
  bool idle;
  Tcl_TimerToken token = nullptr;
};

namespace {

// When breaks is set, a callback result of "break" becomes TCL_BREAK, which ends binding
// processing.
struct CommandData {
  Callback fn;
  bool breaks;
};

void destroy_command_data(char* data) {
  delete reinterpret_cast<CommandData*>(data);
}

// A command may be deleted by its own call (a menu rebuilt from its own entry, a window
// destroyed from its own binding): the data stays preserved until the call returns.
int run_command(ClientData data, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
  auto* cd = static_cast<CommandData*>(data);
  // A callback may delete this very command, so the data is preserved until the call is done.
  Tcl_Preserve(cd);
  std::vector<std::string> args;
  args.reserve(objc > 0 ? objc - 1 : 0);
  // objv[0] is the command's own name and is not passed on.
  for (int i = 1; i < objc; ++i) args.push_back(from_tcl(objv[i]));
  std::string result;
  bool ok = false;
  Interp::guarded([&] {
    result = cd->fn(args);
    ok = true;
  });
  // breaks is read before Tcl_Release, since the release may free cd if the command was deleted
  // during the call.
  bool breaks = cd->breaks;
  Tcl_Release(cd);
  // If the callback threw, ok stays false and the command returns TCL_OK with an empty result.
  if (ok && breaks && result == "break") return TCL_BREAK;
  Obj r(result);
  Tcl_SetObjResult(interp, r.get());
  return TCL_OK;
}

void free_command(ClientData data) {
  // Called when the command is deleted. The actual delete waits until every Tcl_Preserve on the
  // data has been released.
  Tcl_EventuallyFree(data, destroy_command_data);
}

}  // namespace

Interp::Interp() {
  // A function-local static, so Tcl_FindExecutable runs once per process whatever the number of
  // interpreters.
  static bool found = (Tcl_FindExecutable(nullptr), true);
  (void)found;
  interp_ = Tcl_CreateInterp();
  if (Tcl_Init(interp_) != TCL_OK || Tk_Init(interp_) != TCL_OK) {
    // The message is copied first because the result string belongs to the interpreter being
    // deleted.
    std::string msg = Tcl_GetStringResult(interp_);
    Tcl_DeleteInterp(interp_);
    interp_ = nullptr;
    throw TclError(msg);
  }
  eval_constant("namespace eval ::corvane {}");
  // Tcl calls bgerror with the message of a background error, and that message goes to stderr.
  command_named("bgerror", [](const std::vector<std::string>& args) {
    std::cerr << "Exception in Tk callback: " << (args.empty() ? "" : args[0]) << std::endl;
    return std::string();
  });
  start_posting();
}

Interp::~Interp() {
  shutdown();
  // Pending timers and idle calls are cancelled before clearing, since Tcl would otherwise fire
  // them with freed pointers.
  for (auto& [id, t] : timers_) {
    if (t->idle)
      Tcl_CancelIdleCall(&Interp::fire_timer, t.get());
    else
      Tcl_DeleteTimerHandler(t->token);
  }
  timers_.clear();
  if (interp_) {
    if (Tk_MainWindow(interp_)) {
      // Destroying "." fires the root's DestroyNotify handler, which releases held fonts while Tk
      // can still free them.
      Tcl_Obj* words[] = {Tcl_NewStringObj("destroy", -1), Tcl_NewStringObj(".", -1)};
      for (auto* w : words) Tcl_IncrRefCount(w);
      Tcl_EvalObjv(interp_, 2, words, TCL_EVAL_GLOBAL);
      for (auto* w : words) Tcl_DecrRefCount(w);
    }
    release_fonts();  // done already when the root window went
    Tcl_DeleteInterp(interp_);
    // Let Tk release what the deleted interpreter still holds.
    while (Tcl_DoOneEvent(TCL_DONT_WAIT | TCL_ALL_EVENTS)) {
    }
  }
}

Obj Interp::call_obj(const std::vector<Obj>& words) {
  std::vector<Tcl_Obj*> objv;
  objv.reserve(words.size());
  for (const Obj& w : words) objv.push_back(w.get());
  int code = Tcl_EvalObjv(interp_, static_cast<int>(objv.size()), objv.data(), TCL_EVAL_GLOBAL);
  // The result is taken before checking the code, so a failure's message comes from it; TCL_RETURN
  // counts as success.
  Obj result = Obj::adopt(Tcl_GetObjResult(interp_));
  if (code != TCL_OK && code != TCL_RETURN) throw TclError(result.str());
  return result;
}

std::string Interp::eval_constant(const char* script) {
  if (Tcl_EvalEx(interp_, script, -1, TCL_EVAL_GLOBAL) != TCL_OK)
    throw TclError(from_tcl(Tcl_GetObjResult(interp_)));
  return from_tcl(Tcl_GetObjResult(interp_));
}

std::string Interp::command(Callback fn, const std::string& hint, bool breaks) {
  // The counter is incremented first. For example, with hint "bind" and next_id_ at 4, the name is
  // "::corvane::bind5".
  std::string name = "::corvane::" + hint + std::to_string(++next_id_);
  Tcl_CreateObjCommand(interp_, name.c_str(), run_command, new CommandData{std::move(fn), breaks},
                       free_command);
  return name;
}

void Interp::command_named(const std::string& name, Callback fn) {
  // The name gets no prefix and no counter, so registering an existing name replaces that command.
  Tcl_CreateObjCommand(interp_, name.c_str(), run_command, new CommandData{std::move(fn), false},
                       free_command);
}

void Interp::delete_command(const std::string& name) {
  Tcl_DeleteCommand(interp_, name.c_str());
}

std::string Interp::bind(const std::string& tag, const std::string& sequence, Callback fn,
                         const std::vector<std::string>& fields, bool add) {
  // breaks is true, so the callback can return "break" to stop later bindings.
  std::string name = command(std::move(fn), "bind", true);
  // The script is a list: our command name, then the %-fields as separate words.
  std::vector<Obj> words{Obj(name)};
  for (const auto& f : fields) words.emplace_back(f);
  // Building a list keeps each field, such as "%W", as its own word while leaving the
  // %-substitution to Tk. With add, the "+" makes Tk append to the existing binding.
  std::string script = list(words).str();
  if (add) script = "+" + script;
  call({"bind", tag, sequence, script});
  return name;
}

void Interp::fire_timer(ClientData data) {
  auto* t = static_cast<Timer*>(data);
  Interp* owner = t->owner;
  // The function is moved out and the Timer erased before the call. The callback can then start
  // timers safely, and after_cancel on its own id is a no-op.
  std::function<void()> fn = std::move(t->fn);
  owner->timers_.erase(t->id);  // frees t
  guarded(fn);
}

std::string Interp::add_timer(std::function<void()> fn, int ms, bool idle) {
  std::string id = (idle ? "idle#" : "timer#") + std::to_string(++next_id_);
  auto t = std::make_unique<Timer>(Timer{this, id, std::move(fn), idle});
  Timer* raw = t.get();
  timers_[id] = std::move(t);
  if (idle)
    Tcl_DoWhenIdle(&Interp::fire_timer, raw);
  else
    raw->token = Tcl_CreateTimerHandler(ms < 0 ? 0 : ms, &Interp::fire_timer, raw);
  return id;
}

std::string Interp::after(int ms, std::function<void()> fn) {
  return add_timer(std::move(fn), ms, false);
}

std::string Interp::after_idle(std::function<void()> fn) {
  return add_timer(std::move(fn), 0, true);
}

void Interp::after_cancel(const std::string& id) {
  auto it = timers_.find(id);
  if (it == timers_.end()) return;
  if (it->second->idle)
    Tcl_CancelIdleCall(&Interp::fire_timer, it->second.get());
  else
    Tcl_DeleteTimerHandler(it->second->token);
  timers_.erase(it);
}

std::string Interp::child_path(const std::string& parent, const std::string& role) {
  // A root parent gives ".role7", and parent ".f" gives ".f.role7".
  std::string base = parent == "." ? "" : parent;
  return base + "." + role + std::to_string(++next_id_);
}

void Interp::mainloop() {
  quit_requested_ = false;
  while (!quit_requested_ && Tk_GetNumMainWindows() > 0) Tcl_DoOneEvent(0);
}

void Interp::pump_pending() {
  // Tcl_DoOneEvent returns 0 once no event is ready, which ends the drain.
  while (Tcl_DoOneEvent(TCL_DONT_WAIT | TCL_ALL_EVENTS)) {
  }
}

namespace {
void wake(ClientData) {}
}  // namespace

bool Interp::pump_until(const std::function<bool()>& done, int timeout_ms) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (true) {
    pump_pending();
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    // Wait for the next event, or at most a few milliseconds.
    Tcl_TimerToken t = Tcl_CreateTimerHandler(5, wake, nullptr);
    Tcl_DoOneEvent(TCL_ALL_EVENTS);
    Tcl_DeleteTimerHandler(t);
  }
}

// Every exception is caught, including non-std ones, so none escapes into Tcl's C frames.
void Interp::guarded(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    std::cerr << "Exception in Tk callback\n" << base::describe(e) << std::endl;
  } catch (...) {
    std::cerr << "Exception in Tk callback\nunknown exception" << std::endl;
  }
}

}  // namespace tk
