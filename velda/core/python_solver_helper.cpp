// The SciPy program's helper: the process that runs the calls of HiGHS whose numbers lie past what
// HiGHS has been seen to take without aborting, so an abort ends the helper and not the program.
// The program then asks again (without presolve) in a new helper.
//
// HiGHS, once it has run in a process, keeps a record of its worker threads, and a child forked
// from that process has the record without the threads: its next branch and bound waits for them
// for ever. Where HiGHS has not yet run in the program, the helper is therefore a fork of the
// program, which has SciPy already; else it is a Python of its own, started isolated (`-I`:
// neither the current folder nor the user's environment reaches its module path), its output
// going nowhere from the start. Calls and answers go pickled over a pair of pipes of their own.
// The helper ends with the program however the program ends: it exits at the end of its pipe from
// the program, and the kernel kills it as the program dies (PR_SET_PDEATHSIG), mid-solve too.
#include "velda/core/python_export.hpp"

namespace velda::core {

std::string python_solver_helper() {
  return R"PY(
_HELPER = r"""
import os
import pickle
import signal
import sys

import scipy.optimize


def _end_with_parent(parent):
    # The kernel kills this process as its parent dies; where the parent died before that
    # was asked, it ends now.
    try:
        import ctypes

        ctypes.CDLL(None, use_errno=True).prctl(1, signal.SIGKILL, 0, 0, 0)  # PR_SET_PDEATHSIG
    except (OSError, AttributeError):
        pass
    if os.getppid() != parent:
        os._exit(0)


def serve(requests, answers, parent):
    # Answers the calls pickled on the pipe `requests` on the pipe `answers`, each with its
    # pickled result or b"" where the call failed, until the program that started it (`parent`)
    # ends. What HiGHS prints goes nowhere, and every other file the program had open is closed.
    import fcntl

    _end_with_parent(parent)
    signal.signal(signal.SIGINT, signal.SIG_IGN)
    # the pipes above the standard files, which a program started without them may have given
    requests, answers = (fcntl.fcntl(fd, fcntl.F_DUPFD, 3) for fd in (requests, answers))
    quiet = os.open(os.devnull, os.O_RDWR)
    for fd in (0, 1, 2):
        os.dup2(quiet, fd)
    low, high = sorted((requests, answers))
    os.closerange(3, low)
    os.closerange(low + 1, high)
    os.closerange(high + 1, os.sysconf("SC_OPEN_MAX"))
    source, sink = os.fdopen(requests, "rb"), os.fdopen(answers, "wb")
    try:
        while True:
            call, args, options = pickle.load(source)
            try:
                data = pickle.dumps(call(*args, **options))
            except Exception:
                data = b""
            pickle.dump(data, sink)
            sink.flush()
    except (EOFError, OSError, pickle.UnpicklingError):
        pass  # the program has ended


if __name__ == "__main__":
    serve(int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3]))
"""
_helper = None  # (its process id, the pipe of calls to it, the pipe of its answers), while it runs
_highs_ran = False  # whether HiGHS has run in the program's own process


def _start_helper():
    """Starts the helper: (its process id, its pipe of calls, its pipe of answers)."""
    calls_read, calls_write = os.pipe()
    answers_read, answers_write = os.pipe()
    parent = os.getpid()
    if not _highs_ran:
        sys.stdout.flush()
        sys.stderr.flush()
        pid = os.fork()
        if pid == 0:
            try:
                os.close(calls_write)
                os.close(answers_read)
                space = {"__name__": "_helper"}
                exec(compile(_HELPER, "<helper>", "exec"), space)
                space["serve"](calls_read, answers_write, parent)
            finally:
                os._exit(0)
    else:
        pid = subprocess.Popen(
            [sys.executable, "-I", "-c", _HELPER, str(calls_read), str(answers_write),
             str(parent)], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL, pass_fds=(calls_read, answers_write)).pid
    os.close(calls_read)
    os.close(answers_write)
    os.set_inheritable(calls_write, False)
    os.set_inheritable(answers_read, False)
    return pid, os.fdopen(calls_write, "wb"), os.fdopen(answers_read, "rb")


def _in_helper(call, args, options):
    """call(*args, **options) run by the helper: its result, or None where the call failed or
    the helper died on it (the next call starts a new one)."""
    global _helper
    if _helper is None:
        try:
            _helper = _start_helper()
        except OSError:
            return None  # no process could be started: the call fails as a helper's death would
    try:
        _, calls, answers = _helper
        pickle.dump((call, args, options), calls)
        calls.flush()
        data = pickle.load(answers)
    except (OSError, EOFError, pickle.UnpicklingError):
        pid, calls, answers = _helper
        _helper = None
        for pipe in (calls, answers):
            try:
                pipe.close()
            except OSError:
                pass
        try:
            os.waitpid(pid, 0)
        except ChildProcessError:
            pass  # an isolated helper's process, which subprocess reaps
        return None
    return pickle.loads(data) if data else None

)PY";
}

}  // namespace velda::core
