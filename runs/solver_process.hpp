#pragma once
// The child process of one solve (corvane-solver) and the read end of its pipe.
#include <sys/types.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/text.hpp"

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
  void terminate();  // SIGTERM
  void kill();       // SIGKILL
  // SIGTERM, then SIGKILL once `grace` seconds have passed, each followed by a wait of at
  // most `grace` seconds. Failures are ignored.
  void stop(double grace);

  // Reads what the pipe holds without blocking; true once the writer has closed it.
  bool read_available();
  bool at_end() const { return eof_; }
  size_t buffered() const { return buffer_.size(); }
  // Whether the one message has arrived whole.
  bool message_ready() const;
  // The one message, parsed, once it has arrived whole; nothing before that.
  std::optional<base::Json> take_message();

  // Closes this process's end of the pipe (the hook, if any, runs first).
  void close_pipe();
  // Runs right before the pipe is closed, e.g. to stop watching it.
  void on_close(std::function<void()> hook) { close_hook_ = std::move(hook); }

 private:
  SolverProcess(pid_t pid, int fd) : pid_(pid), fd_(fd) {}
  pid_t pid_;
  int fd_;
  bool reaped_ = false;
  bool eof_ = false;
  std::string buffer_;
  std::function<void()> close_hook_;
};
