#pragma once
// A watch on a readable descriptor: while it lives, the interpreter's event loop calls its
// callback on the Tk thread each time the descriptor has data or has reached its end. The
// watch owns the loop's handler: destroying it (or stop()) removes the handler, so no call
// reaches a callback whose owner is gone. One watch per descriptor at a time. The callback is
// given the watch itself, e.g. to stop it at the end of the data.
#include <functional>
#include <memory>

namespace tk {

class FdWatch {
 public:
  FdWatch(int fd, std::function<void(FdWatch&)> on_readable);
  ~FdWatch();
  FdWatch(const FdWatch&) = delete;
  FdWatch& operator=(const FdWatch&) = delete;

  // Removes the handler; the callback is not called again. Safe to call from the callback.
  void stop();
  bool active() const { return state_ != nullptr; }
  int fd() const { return fd_; }

 private:
  struct State;
  static void dispatch(void* data, int mask);
  int fd_;
  std::shared_ptr<State> state_;
};

}  // namespace tk
