#pragma once
// The child process of one solve (corvane-solver) and the read end of its pipe.
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/text.hpp"

// The end of one child process as a descriptor that becomes readable when it has ended
// (a pidfd); waiting on it never collects the child.
class ExitSignal {
 public:
  explicit ExitSignal(pid_t pid);
  ~ExitSignal();
  ExitSignal(const ExitSignal&) = delete;
  ExitSignal& operator=(const ExitSignal&) = delete;
  // Waits up to `seconds`; true once the process has ended. Without a pidfd (an old kernel)
  // it always waits the whole time and says false.
  bool wait(double seconds) const;

 private:
  int fd_ = -1;
};

class SolverProcess {
 public:
  // Starts `helper` fresh with posix_spawn; the child writes one framed message on its pipe.
  // Throws base::Error ("OSError") when the pipe or the process cannot be made.
  static std::shared_ptr<SolverProcess> start(const std::string& helper,
                                              const std::string& model_path,
                                              const std::string& data_path,
                                              const std::string& solver);
  // corvane-solver beside the running executable.
  static std::string helper_path();

  SolverProcess(const SolverProcess&) = delete;
  SolverProcess& operator=(const SolverProcess&) = delete;
  // Closes the pipe; a child that has not ended within half a second is stopped (SIGTERM,
  // then SIGKILL) and reaped.
  ~SolverProcess();

  pid_t pid() const { return pid_; }
  int pipe_fd() const { return fd_; }

  // Whether the child still runs; collects its exit status once it has ended.
  bool alive();
  // Waits up to `seconds` for the child to end; true when it has ended (and is reaped).
  bool wait(double seconds);
  // The status waitpid gave when the child was collected; nothing before that (or when
  // someone else collected it).
  std::optional<int> wait_status() const { return status_; }
  // Tells when the child has ended without collecting it: safe to wait on from another
  // thread while this object stays on its own.
  std::shared_ptr<const ExitSignal> exit_signal() const { return exit_signal_; }
  void terminate();  // SIGTERM
  void kill();       // SIGKILL
  // SIGTERM, then SIGKILL once `grace` seconds have passed, each followed by a wait of at
  // most `grace` seconds. Failures are ignored.
  void stop(double grace);

  // Reads what the pipe holds without blocking, at most about `max_bytes` in this call (the
  // rest waits for the next); true once the writer has closed it.
  bool read_available(size_t max_bytes = SIZE_MAX);
  bool at_end() const { return eof_; }
  size_t buffered() const { return filled_; }
  // Whether the one message has arrived whole.
  bool message_ready() const;
  // The one message, parsed, once it has arrived whole; nothing before that.
  std::optional<base::Json> take_message();
  // The body of the one message as it came, once it has arrived whole (moved out, not
  // copied); nothing before that.
  std::optional<std::string> take_body();
  // Whether the message was taken already.
  bool message_taken() const { return taken_; }

  // Closes this process's end of the pipe (the hook, if any, runs first).
  void close_pipe();
  // Runs right before the pipe is closed, e.g. to stop watching it.
  void on_close(std::function<void()> hook) { close_hook_ = std::move(hook); }

 private:
  SolverProcess(pid_t pid, int fd)
      : pid_(pid), fd_(fd), exit_signal_(std::make_shared<ExitSignal>(pid)) {}
  pid_t pid_;
  int fd_;
  std::shared_ptr<ExitSignal> exit_signal_;
  bool reaped_ = false;
  std::optional<int> status_;
  bool eof_ = false;
  bool taken_ = false;
  std::string buffer_;  // the bytes read are its first filled_ ones
  size_t filled_ = 0;
  size_t expected_ = 0;  // the whole message's size once its header has arrived
  std::function<void()> close_hook_;
};
