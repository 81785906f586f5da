// The readable-descriptor watch: data and the end of a pipe reach the callback on the event
// loop, a watch stopped from its own callback is not called again, and a destroyed watch
// leaves the descriptor unwatched.
#include "tk/fd_watch.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tk/interp.hpp"

namespace {

struct Pipe {
  int r = -1, w = -1;
  Pipe() {
    int fds[2];
    EXPECT_EQ(pipe2(fds, O_CLOEXEC | O_NONBLOCK), 0);
    r = fds[0];
    w = fds[1];
  }
  ~Pipe() {
    if (r >= 0) close(r);
    close_write();
  }
  void close_write() {
    if (w >= 0) close(w);
    w = -1;
  }
  void put(const std::string& s) { ASSERT_EQ(write(w, s.data(), s.size()), (ssize_t)s.size()); }
};

// Reads what is there; true at the end of the pipe.
bool drain(int fd, std::string& into) {
  char buf[256];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n > 0) {
      into.append(buf, static_cast<size_t>(n));
      continue;
    }
    return n == 0;
  }
}

TEST(FdWatch, DataThenEndReachTheCallbackWhichStopsItself) {
  tk::Interp ip;
  Pipe p;
  std::string got;
  int calls = 0, calls_after_end = 0;
  bool ended = false;
  tk::FdWatch watch(p.r, [&](tk::FdWatch& self) {
    ++calls;
    if (ended) ++calls_after_end;
    if (drain(p.r, got)) {
      ended = true;
      self.stop();
    }
  });
  p.put("first ");
  ASSERT_TRUE(ip.pump_until([&] { return got == "first "; }));
  p.put("second");
  p.close_write();
  ASSERT_TRUE(ip.pump_until([&] { return ended; }));
  EXPECT_EQ(got, "first second");
  EXPECT_FALSE(watch.active());
  // The end stays readable: a watch still armed would be called again and again.
  int seen = calls;
  ip.pump_until([] { return false; }, 100);
  EXPECT_EQ(calls, seen);
  EXPECT_EQ(calls_after_end, 0);
}

TEST(FdWatch, DestroyedWatchIsNotCalled) {
  tk::Interp ip;
  Pipe p;
  int calls = 0;
  auto watch = std::make_unique<tk::FdWatch>(p.r, [&](tk::FdWatch&) { ++calls; });
  watch.reset();
  p.put("x");
  ip.pump_until([] { return false; }, 100);
  EXPECT_EQ(calls, 0);
}

TEST(FdWatch, CallbackMayFreeItsOwnWatch) {
  tk::Interp ip;
  Pipe p;
  std::shared_ptr<tk::FdWatch> holder;
  int calls = 0;
  holder = std::make_shared<tk::FdWatch>(p.r, [&](tk::FdWatch&) {
    ++calls;
    std::string ignored;
    drain(p.r, ignored);
    holder.reset();  // frees the watch whose callback is running
  });
  p.put("x");
  ASSERT_TRUE(ip.pump_until([&] { return calls == 1; }));
  p.put("y");
  ip.pump_until([] { return false; }, 100);
  EXPECT_EQ(calls, 1);
}

}  // namespace
