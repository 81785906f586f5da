#pragma once
// What every part of the main window is built on: the Tk root, the window's background jobs,
// whether it is closing or gone, and the areas told when a foreground operation starts or
// ends. Each part inherits it virtually, so the window holds one, made before every part and
// destroyed after them all.
#include <functional>
#include <memory>
#include <vector>

#include "base/text.hpp"
#include "tk/interp.hpp"
#include "tk/jobs.hpp"

using base::Json;

class WindowCore {
 public:
  WindowCore() = default;
  WindowCore(const WindowCore&) = delete;
  WindowCore& operator=(const WindowCore&) = delete;

  tk::Interp& interp() { return *tk_; }
  void mainloop() { tk_->mainloop(); }
  // Whether the window has been destroyed by the close handler.
  bool destroyed() const { return _destroyed; }

  // --- Tk root (owned first, destroyed last) ---
  std::unique_ptr<tk::Interp> tk_;
  // Every background job of the window; closed (cancelled and joined) before the
  // interpreter goes.
  tk::Jobs _jobs;
  bool _shutting_down = false;
  bool _destroyed = false;

  // The areas that react when a foreground operation starts or ends, told whether one runs
  // now, in the order they were added: each part adds its own when it is made.
  std::vector<std::function<void(bool running)>> _operation_listeners;

 protected:
  ~WindowCore() = default;
};
