// The readable-descriptor watch: a Tcl file handler created and deleted by one owner.
#include "tk/fd_watch.hpp"

#include <tcl.h>

#include "tk/interp.hpp"

namespace tk {

// What the handler's client data points at. The callback runs with a copy of the shared
// pointer held, so a stop() from inside the callback never frees what is running.
struct FdWatch::State {
  FdWatch* owner;
  std::function<void(FdWatch&)> on_readable;
  std::weak_ptr<State> self;
};

void FdWatch::dispatch(void* data, int /*mask*/) {
  auto* raw = static_cast<State*>(data);
  std::shared_ptr<State> held = raw->self.lock();
  if (!held) return;
  Interp::guarded([&] { held->on_readable(*held->owner); });
}

FdWatch::FdWatch(int fd, std::function<void(FdWatch&)> on_readable_fn)
    : fd_(fd), state_(std::make_shared<State>()) {
  state_->owner = this;
  state_->on_readable = std::move(on_readable_fn);
  state_->self = state_;
  Tcl_CreateFileHandler(fd_, TCL_READABLE, dispatch, state_.get());
}

FdWatch::~FdWatch() {
  stop();
}

void FdWatch::stop() {
  if (!state_) return;
  Tcl_DeleteFileHandler(fd_);
  state_.reset();
}

}  // namespace tk
