// corvane-solver: runs one solve for the window and reports it as exactly one framed message
// on the pipe whose descriptor number it is given.
//
//   corvane-solver MODEL_PATH DATA_PATH SOLVER PIPE_FD PARENT_PID
#include <errno.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "base/error.hpp"
#include "base/log.hpp"
#include "runs/message_frame.hpp"
#include "velda/core/velda_core.hpp"

namespace {

using Json = nlohmann::ordered_json;

// Writes all of `bytes`; throws IOError when the pipe refuses.
void write_all(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0)
      throw base::IOError("[Errno " + std::to_string(errno) + "] cannot write to the pipe");
    done += static_cast<size_t>(n);
  }
}

void put(int fd, const char* kind, const Json& payload) {
  Json message = Json::object();
  message["kind"] = kind;
  message["payload"] = payload;
  write_all(fd, runs::frame_message(message.dump()));
}

}  // namespace

// The entry of the child: one call of the core's solve, one message. An error while putting
// the error message is not caught: the child then ends without a message.
void _solve_wrapper(const std::string& model_file, const std::string& data_file,
                    const std::string& solver_choice, int q) {
  try {
    Json result = velda::core::solve(model_file, data_file, solver_choice);
    put(q, "success", result);
  } catch (const std::exception& e) {
    std::string trace =
        base::trace_text(e, {"corvane-solver", "_solve_wrapper", "velda::core::solve"}) + "\n";
    put(q, "error", base::shown(e) + "\n\n" + trace);
  }
}

int main(int argc, char** argv) {
  if (argc != 6) return 2;
  // End together with the window: a parent that is already gone before the request took
  // effect is caught by comparing the parent's id.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != static_cast<pid_t>(std::atol(argv[5]))) return 1;
  int fd = std::atoi(argv[4]);
  try {
    _solve_wrapper(argv[1], argv[2], argv[3], fd);
  } catch (...) {
    _exit(1);
  }
  // The message is written whole; end at once rather than tear down the solver's memory.
  _exit(0);
}
