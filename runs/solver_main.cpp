// corvane-solver: runs one solve for the window and reports it as exactly one framed message
// on the pipe whose descriptor number it is given.
//
//   corvane-solver MODEL_PATH DATA_PATH SOLVER PIPE_FD PARENT_PID
#include <errno.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <vector>

#include <cstdlib>
#include <string>

#include "base/error.hpp"
#include "base/log.hpp"
#include "runs/message_frame.hpp"
#include "velda/core/velda_core.hpp"

namespace {

using Json = nlohmann::ordered_json;

// Writes all of `pieces` in order, as few system calls as the pipe allows; throws IOError
// when the pipe refuses.
void write_all(int fd, std::vector<iovec> pieces) {
  size_t at = 0;
  while (at < pieces.size()) {
    int count = static_cast<int>(std::min<size_t>(pieces.size() - at, IOV_MAX));
    ssize_t n = ::writev(fd, pieces.data() + at, count);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0)
      throw base::IOError("[Errno " + std::to_string(errno) + "] cannot write to the pipe");
    size_t done = static_cast<size_t>(n);
    while (at < pieces.size() && done >= pieces[at].iov_len) done -= pieces[at++].iov_len;
    if (at < pieces.size()) {
      pieces[at].iov_base = static_cast<char*>(pieces[at].iov_base) + done;
      pieces[at].iov_len -= done;
    }
  }
}

// The message {"kind": kind, "payload": payload}, framed. The payload is printed once, into
// its own text, and the fixed parts are written around it: the result is neither copied into
// a message value nor the printed text into a framed one.
void put(int fd, const char* kind, const Json& payload) {
  std::string head = std::string("{\"kind\":") + Json(kind).dump() + ",\"payload\":";
  std::string body = payload.dump();
  static const char tail[] = "}";
  std::string frame = runs::frame_header(head.size() + body.size() + 1);
  write_all(fd, {{frame.data(), frame.size()},
                 {head.data(), head.size()},
                 {body.data(), body.size()},
                 {const_cast<char*>(tail), 1}});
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
  // A write past the file-size limit fails with EFBIG rather than ending the solve unreported.
  signal(SIGXFSZ, SIG_IGN);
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
