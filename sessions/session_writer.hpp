#pragma once
// Rewrites of the session file off the window's thread. Formatting and writing a long
// history (17 MB for 10,000 sessions) takes a few hundred milliseconds; the window only hands
// over pointers to its records, which it never changes from then on. Rewrites run one at a time
// in the order they were handed over; a newer state replaces one that has not started yet,
// and wait() returns once the last one handed over is done.
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "sessions/session_rules.hpp"

namespace sessions {

class SessionWriter {
 public:
  // `write` rewrites the file at a path with a state; it reports its own failures.
  using Write = std::function<void(const std::string& path, const SessionState& state)>;
  explicit SessionWriter(Write write);
  // Finishes what was handed over, then stops.
  ~SessionWriter();
  SessionWriter(const SessionWriter&) = delete;
  SessionWriter& operator=(const SessionWriter&) = delete;

  void submit(std::string path, SessionState state);
  // Blocks until no rewrite is waiting or running.
  void wait();

 private:
  void run();

  Write write_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<std::pair<std::string, SessionState>> pending_;
  bool busy_ = false;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace sessions
