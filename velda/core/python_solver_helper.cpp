// The SciPy program's helper: the process that runs the calls of HiGHS whose numbers lie past what
// HiGHS has been seen to take without aborting, so an abort ends the helper and not the program.
// The program then asks again (without presolve) in a new helper.
//
// HiGHS, once it has run in a process, keeps a record of its worker threads, and a child forked
// from that process has the record without the threads: its next branch and bound waits for them
// for ever. Where the model's numbers may send a call to a helper, the program therefore forks
// the first helper before HiGHS first runs in it, while it still works out its rows; that helper
// at once forks the helpers' server, before HiGHS runs in it either. The server never runs
// HiGHS: it forks each later helper (the replacement after an abort, or a helper wanted after
// HiGHS ran in the program) and hands its socket to the program. So no helper imports SciPy
// again. Only where neither can be (HiGHS ran in the program before a model whose numbers looked
// tame sent a call to a helper, or the server has gone) is a helper a Python of its own, started
// isolated (`-I`: neither the current folder nor the user's environment reaches its module
// path). Helpers and server send their output nowhere from the start and keep no file of the
// program's open. They end with the program however the program ends: a helper exits at the end
// of its pipe from the program, and the kernel kills it as the process that started it dies
// (PR_SET_PDEATHSIG), mid-solve too; the server only ever waits on its socket from the program,
// and ends at its end, which comes as the program ends.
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


def _alone(*keep):
    # Sends the standard files to nowhere and closes every other file the program had open but
    # `keep`, which are moved above the standard files (a program started without them may have
    # given them there): the files kept, in their new places.
    import fcntl

    kept = [fcntl.fcntl(fd, fcntl.F_DUPFD, 3) for fd in keep]
    quiet = os.open(os.devnull, os.O_RDWR)
    for fd in (0, 1, 2):
        os.dup2(quiet, fd)
    low = 3
    for fd in sorted(kept):
        os.closerange(low, fd)
        low = fd + 1
    os.closerange(low, os.sysconf("SC_OPEN_MAX"))
    return kept


def serve(requests, answers, parent, channel=None):
    # Answers the calls pickled on `requests` on `answers`, each with its pickled result or b""
    # where the call failed, until the program ends (or `parent`, the process that started
    # this one). What HiGHS prints goes nowhere. Given the socket `channel` from the program,
    # it first forks the helpers' server on it, while HiGHS has not yet run here.
    _end_with_parent(parent)
    signal.signal(signal.SIGINT, signal.SIG_IGN)
    if channel is not None:
        if os.fork() == 0:
            try:
                serve_helpers(channel)
            finally:
                os._exit(0)
        os.close(channel)
    requests, answers = _alone(requests, answers)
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


def serve_helpers(channel):
    # The helpers' server: for each byte the program sends on the socket `channel`, a helper
    # forked from this process, where HiGHS never runs, whose socket goes back to the program.
    # It waits on the socket and nowhere else, so it ends as the program ends, however that
    # ends: at the end of the socket. The kernel reaps the helpers.
    import socket

    signal.signal(signal.SIGINT, signal.SIG_IGN)
    signal.signal(signal.SIGCHLD, signal.SIG_IGN)
    server = os.getpid()
    (channel,) = _alone(channel)
    channel = socket.socket(fileno=channel)
    try:
        while channel.recv(1):
            ours, theirs = socket.socketpair()
            helper = ours.detach()
            if os.fork() == 0:
                try:
                    signal.signal(signal.SIGCHLD, signal.SIG_DFL)
                    serve(helper, helper, server)
                finally:
                    os._exit(0)
            os.close(helper)
            socket.send_fds(channel, [b"h"], [theirs.fileno()])
            theirs.close()
    except OSError:
        pass  # the program has ended


if __name__ == "__main__":
    serve(int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3]))
"""
_server = None  # the socket to the helpers' server, while it runs
_helper = None  # the running helper: (its pipe of calls, its pipe of answers, its process id)
_highs_ran = False  # whether HiGHS has run in the program's own process


def _forked_helper():
    """A helper forked from the program, where HiGHS has not yet run in it, which forks the
    helpers' server at once, before HiGHS runs in it either."""
    import socket

    global _server
    calls_read, calls_write = os.pipe()
    answers_read, answers_write = os.pipe()
    ours, theirs = socket.socketpair()
    parent = os.getpid()
    sys.stdout.flush()
    sys.stderr.flush()
    pid = os.fork()
    if pid == 0:
        try:
            os.close(calls_write)
            os.close(answers_read)
            ours.close()
            space = {"__name__": "_helper"}
            exec(compile(_HELPER, "<helper>", "exec"), space)
            space["serve"](calls_read, answers_write, parent, theirs.detach())
        finally:
            os._exit(0)
    os.close(calls_read)
    os.close(answers_write)
    theirs.close()
    if _server is not None:
        _server.close()
    _server = ours
    return os.fdopen(calls_write, "wb"), os.fdopen(answers_read, "rb"), pid


def _ready_helpers():
    """Forks the first helper where the model's numbers may send a call of HiGHS to one
    (`_wide`), before HiGHS first runs in the program, so that it is ready when that call
    comes."""
    global _helper
    if _helper is None and not _highs_ran and hasattr(os, "fork") and _wide():
        try:
            _helper = _forked_helper()
        except OSError:
            pass  # no process could be started: the first call past `_TAME` tries again


def _from_server():
    """A helper forked from the server, or None where the server has gone."""
    import socket

    global _server
    try:
        _server.sendall(b"h")
        _, fds, _, _ = socket.recv_fds(_server, 1, 1)
    except (OSError, AttributeError):  # (a Python before 3.9 has no recv_fds)
        fds = []
    if not fds:
        _server.close()
        _server = None
        return None
    os.set_inheritable(fds[0], False)
    return os.fdopen(fds[0], "wb"), os.fdopen(os.dup(fds[0]), "rb"), None


def _isolated_helper():
    """A helper that is a Python of its own, started isolated (`-I`)."""
    import subprocess

    calls_read, calls_write = os.pipe()
    answers_read, answers_write = os.pipe()
    try:
        subprocess.Popen(
            [sys.executable, "-I", "-c", _HELPER, str(calls_read), str(answers_write),
             str(os.getpid())], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL, pass_fds=(calls_read, answers_write))
    finally:
        os.close(calls_read)
        os.close(answers_write)
    return os.fdopen(calls_write, "wb"), os.fdopen(answers_read, "rb"), None


def _start_helper():
    """A helper: (its pipe of calls, its pipe of answers, its process id where the program
    reaps it, else None). One from the server where it runs, else a fork of the program while
    HiGHS has not run in it; a Python of its own only where neither can be."""
    if _server is not None:
        helper = _from_server()
        if helper is not None:
            return helper
    if not _highs_ran:
        return _forked_helper()
    return _isolated_helper()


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
        calls, answers, _ = _helper
        pickle.dump((call, args, options), calls)
        calls.flush()
        data = pickle.load(answers)
    except (OSError, EOFError, pickle.UnpicklingError):
        calls, answers, pid = _helper
        _helper = None
        for pipe in (calls, answers):
            try:
                pipe.close()
            except OSError:
                pass
        if pid is not None:
            os.waitpid(pid, 0)
        return None
    return pickle.loads(data) if data else None

)PY";
}

}  // namespace velda::core
