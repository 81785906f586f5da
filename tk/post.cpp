// Hand-offs from worker threads to the Tk thread through Tcl's thread event queue. A hand-off
// is serviced as a file event, like the end of a pipe the worker writes into: Tk services
// window events alone while it waits inside its own work (a text widget's scroll waits for
// the window system's answer to its copy, `update idletasks`, a window manager's reply), with
// every other event held back until it returns. Work handed over must not run there: a message
// box opened from it would wait for keys that Tk holds back, and the window would never answer
// again.
#include <atomic>
#include <mutex>

#include "tk/interp.hpp"

namespace tk {
namespace {

struct PostEvent {
  Tcl_Event header;  // must come first
  std::function<void()>* fn;
  unsigned long generation;
};

std::mutex g_mutex;
Tcl_ThreadId g_tk_thread{};
std::atomic<unsigned long> g_generation{0};
std::atomic<bool> g_accepting{false};

// Tcl's contract for queued events: 0 leaves the event queued for a later servicing.
int run_post(Tcl_Event* ev, int flags) {
  if (!(flags & TCL_FILE_EVENTS)) return 0;
  auto* pe = reinterpret_cast<PostEvent*>(ev);
  std::unique_ptr<std::function<void()>> fn(pe->fn);
  if (g_accepting.load() && pe->generation == g_generation.load()) Interp::guarded(*fn);
  return 1;
}

}  // namespace

void start_posting() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_tk_thread = Tcl_GetCurrentThread();
  g_generation.fetch_add(1);
  g_accepting.store(true);
}

void Interp::shutdown() {
  g_accepting.store(false);
}

void post(std::function<void()> fn) {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (!g_accepting.load()) return;
  auto* ev = reinterpret_cast<PostEvent*>(ckalloc(sizeof(PostEvent)));
  ev->header.proc = run_post;
  ev->header.nextPtr = nullptr;
  ev->fn = new std::function<void()>(std::move(fn));
  ev->generation = g_generation.load();
  Tcl_ThreadQueueEvent(g_tk_thread, &ev->header, TCL_QUEUE_TAIL);
  Tcl_ThreadAlert(g_tk_thread);
}

}  // namespace tk
