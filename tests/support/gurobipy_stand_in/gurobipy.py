"""A stand-in for the part of gurobipy that Corvane's exported programs use, solving with
SciPy's milp (HiGHS), so the suite can run those programs without Gurobi.

It keeps the documented behaviours an exported program depends on:
- Model.addVar defaults: lb=0.0, ub=GRB.INFINITY, vtype=GRB.CONTINUOUS, name="".
- Names are stored as ASCII strings: a variable or constraint name with a character outside
  ASCII raises GurobiError, as the addVar/addLConstr documentation says.
- ModelSense defaults to minimize; OutputFlag defaults to 1, and then optimize writes a log
  to standard output; an unknown parameter raises GurobiError.
- Status codes as GRB.Status documents them; a solve that meets numerical trouble ends with a
  status, not an exception: NUMERIC (12) where HiGHS ends in its own error or aborts on the
  model even without presolve (a solve with numbers far past the ordinary runs in a child
  process for that). NodeLimit (default infinite) stops a MIP search with NODE_LIMIT (8). With
  DualReductions at its default 1, a model
  without a finite optimum ends with INF_OR_UNBD (4), since presolve's dual reductions cannot
  tell infeasible from unbounded; with DualReductions 0 the answer is INFEASIBLE (3) or
  UNBOUNDED (5). UNBOUNDED means an improving ray of the relaxation exists and says nothing
  of integer feasibility, as the status documentation warns.
- MIPGap defaults to 1e-4: a search stops once its incumbent is within that relative gap of
  the best bound, and the status is then OPTIMAL.
- Lazy updates (UpdateMode 1, the default): a new variable or constraint can be used in rows
  and changed at once, but none of its attributes (VarName, LB, UB, VType, Obj, ConstrName,
  Sense, RHS, X, Pi, ...) can be queried until Model.update or Model.optimize has processed
  it: GurobiError "Unable to retrieve attribute '...'". A removed constraint is gone once the
  removal is processed, and its attributes raise from then on.
- Var.LB, Var.UB, Var.VType, Var.VarName, Constr.ConstrName and Constr.RHS can be set;
  Model.chgCoeff changes a coefficient (0 removes it); Model.setObjective and ModelSense change
  the objective. Every change is pending until Model.update or Model.optimize processes it,
  and reads give the value before the change until then.
- Processing a change discards the last solve: Status is LOADED again and its solution
  attributes are gone, as after any model modification.
- ObjVal and X cannot be read without a solution (SolCount 0): GurobiError, as for an
  attribute that is not available.
- addLConstr and addRange return the Constr they add.
- Constr.Pi, the dual value of a constraint, and Var.RC, the reduced cost of a variable, are
  there once a model without integer variables is solved to optimality; for a MIP, or any
  other end, they raise. Pi is the change in the objective for a unit's increase of the
  constraint's RHS, RC that for a unit's move of the bound the variable rests at.
- Matrix coefficients up to 1e20 are taken (HiGHS refuses those above 1e15; such a row reaches
  it divided down to that size).
"""

import math
import os
import pickle
import sys

import numpy as np
from scipy.optimize import Bounds, LinearConstraint, linprog, milp
from scipy.sparse import coo_matrix, diags

__all__ = ["GRB", "Constr", "GurobiError", "LinExpr", "Model", "Var", "quicksum"]


# HiGHS has aborted only on numbers far past these (coefficients of 1e15 beside 1 or less); a
# model whose numbers stay within them is solved in the stand-in's own process, as Gurobi would.
_TAME = 1e12


def _tame(c, options):
    """Whether every number HiGHS is given lies within `_TAME` of 1 and its matrix's
    coefficients within `_TAME` of each other."""
    matrices = [con.A for con in options.get("constraints") or []]
    matrices += [options[k] for k in ("A_ub", "A_eq") if options.get(k) is not None]
    coefficients = [np.abs(m.tocsr().data) if hasattr(m, "tocsr") else np.abs(np.asarray(m))
                    for m in matrices]
    parts = [np.asarray(c, dtype=float)] + coefficients
    for con in options.get("constraints") or []:
        parts += [np.asarray(con.lb, dtype=float), np.asarray(con.ub, dtype=float)]
    parts += [np.asarray(options[k], dtype=float) for k in ("b_ub", "b_eq")
              if options.get(k) is not None]
    bounds = options.get("bounds")
    if isinstance(bounds, Bounds):
        parts += [np.asarray(bounds.lb, dtype=float), np.asarray(bounds.ub, dtype=float)]
    elif bounds is not None:
        parts.append(np.array([np.nan if b is None else b for pair in bounds for b in pair],
                              dtype=float))
    for part in parts:
        finite = np.abs(part[np.isfinite(part)])
        if finite.size and finite.max() > _TAME:
            return False
    sizes = np.concatenate(coefficients) if coefficients else np.zeros(0)
    sizes = sizes[sizes > 0]
    return not sizes.size or sizes.max() <= _TAME * sizes.min()


# HiGHS, once it has run in a process, keeps a record of its worker threads, and a child forked
# from that process has the record without the threads: its next branch and bound waits for them
# for ever. A call past `_TAME` therefore goes to a helper, a process of its own where an abort
# ends the helper, not the program. The first is a fork of the stand-in's process, made before
# HiGHS runs in it, and forks a server at once, before HiGHS runs in it either, which forks each
# later helper (the replacement after an abort, or a helper wanted after HiGHS ran in the
# program); only where neither can be is a helper a Python of its own, started isolated (`-I`).
# They end with the program however the program ends. (The exported SciPy program has the same
# helper.)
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


def _from_server():
    """A helper forked from the server, or None where the server has gone."""
    import socket

    global _server
    try:
        _server.sendall(b"h")
        _, fds, _, _ = socket.recv_fds(_server, 1, 1)
    except OSError:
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


def _in_child(call, *args, **options):
    """call(*args, **options) in a child process where its numbers are past what HiGHS is known
    to take (`_tame`): its result, or None where the child died or the call failed."""
    global _highs_ran
    if _tame(args[0], options):
        _highs_ran = True
        try:
            return call(*args, **options)
        except Exception:
            return None
    return _in_helper(call, args, options)


class GurobiError(Exception):
    def __init__(self, errno, message):
        super().__init__(message)
        self.errno = errno
        self.message = message


class GRB:
    INFINITY = 1e100
    CONTINUOUS = "C"
    INTEGER = "I"
    BINARY = "B"
    MINIMIZE = 1
    MAXIMIZE = -1
    LESS_EQUAL = "<"
    GREATER_EQUAL = ">"
    EQUAL = "="
    LOADED = 1
    OPTIMAL = 2
    INFEASIBLE = 3
    INF_OR_UNBD = 4
    UNBOUNDED = 5
    NODE_LIMIT = 8
    TIME_LIMIT = 9
    NUMERIC = 12

    class Status:
        LOADED = 1
        OPTIMAL = 2
        INFEASIBLE = 3
        INF_OR_UNBD = 4
        UNBOUNDED = 5
        NODE_LIMIT = 8
        TIME_LIMIT = 9
        NUMERIC = 12


# The largest matrix coefficient HiGHS takes.
_HIGHS_LARGEST = 1e15


def _check_name(name):
    if not isinstance(name, str):
        raise GurobiError(10003, "Name must be a string")
    if any(ord(ch) > 127 for ch in name):
        raise GurobiError(10003, "Name '%s' contains a non-ASCII character" % name)
    return name


class LinExpr:
    def __init__(self, arg1=0.0, arg2=None):
        self._terms = {}  # Var -> coefficient
        self._listed = None  # the terms' variables and coefficients in order, once asked for
        self._const = 0.0
        if arg2 is not None:
            for coeff, var in zip(arg1, arg2):
                self._add_term(var, float(coeff))
        elif isinstance(arg1, LinExpr):
            self._terms = dict(arg1._terms)
            self._const = arg1._const
        elif isinstance(arg1, Var):
            self._add_term(arg1, 1.0)
        else:
            self._const = float(arg1)

    def _add_term(self, var, coeff):
        self._terms[var] = self._terms.get(var, 0.0) + coeff
        self._listed = None

    def _list(self):
        # getVar and getCoeff by position, each in constant time as in gurobipy
        if self._listed is None:
            self._listed = (list(self._terms), list(self._terms.values()))
        return self._listed

    @staticmethod
    def _of(x):
        if isinstance(x, (LinExpr, Var)):
            return LinExpr(x)
        if isinstance(x, (int, float, np.integer, np.floating)):
            return LinExpr(float(x))
        raise GurobiError(10003, "Unsupported type %s for LinExpr" % type(x).__name__)

    def getConstant(self):
        return self._const

    def size(self):
        return len(self._terms)

    def getCoeff(self, i):
        return self._list()[1][i]

    def getVar(self, i):
        return self._list()[0][i]

    def __add__(self, other):
        other = LinExpr._of(other)
        out = LinExpr(self)
        for var, coeff in other._terms.items():
            out._add_term(var, coeff)
        out._const += other._const
        return out

    __radd__ = __add__

    def __neg__(self):
        out = LinExpr()
        out._terms = {var: -coeff for var, coeff in self._terms.items()}
        out._const = -self._const
        return out

    def __sub__(self, other):
        return self + (-LinExpr._of(other))

    def __rsub__(self, other):
        return LinExpr._of(other) + (-self)

    def __mul__(self, other):
        if isinstance(other, (LinExpr, Var)):
            other = LinExpr(other)
            if other._terms and self._terms:
                raise GurobiError(10003, "a product of variables is quadratic, not a LinExpr")
            if other._terms:
                return other * self._const
            other = other._const
        other = float(other)
        out = LinExpr()
        out._terms = {var: coeff * other for var, coeff in self._terms.items()}
        out._const = self._const * other
        return out

    __rmul__ = __mul__

    def __truediv__(self, other):
        return self * (1.0 / float(other))


class _Element:
    """What a variable and a constraint share: Gurobi's lazy updates. An attribute query reads
    the model as the last Model.update or Model.optimize left it, so it raises for an object
    added since (and for one whose removal was processed), and a changed attribute reads its old
    value until then. Setting an attribute, like using the object in a row, is allowed at once
    (UpdateMode 1, the default) and takes effect at the next update."""

    def _check(self, attr):
        if not self._in_model:
            raise GurobiError(10005, "Unable to retrieve attribute '%s'" % attr)

    def _get(self, attr):
        self._check(attr)
        return self._attrs[attr]

    def _set(self, attr, value):
        if self._removed:
            raise GurobiError(10005, "Unable to set attribute '%s'" % attr)
        self._model._pending.append(lambda: self._attrs.__setitem__(attr, value))

    def __hash__(self):
        return id(self)

    def __eq__(self, other):
        return self is other


def _attribute(attr, check=lambda value: value):
    """A Gurobi attribute of a variable or constraint, read and set as _Element says."""
    return property(lambda self: self._get(attr), lambda self, v: self._set(attr, check(v)))


def _vtype(value):
    if value not in (GRB.CONTINUOUS, GRB.INTEGER, GRB.BINARY):
        raise GurobiError(10003, "Invalid variable type '%s'" % value)
    return value


class Var(_Element):
    def __init__(self, model, index, lb, ub, vtype, name):
        self._model = model
        self.index = index
        self._attrs = {"LB": lb, "UB": ub, "VType": _vtype(vtype), "VarName": name}
        self._in_model = self._removed = False

    LB = _attribute("LB", float)
    UB = _attribute("UB", float)
    VType = _attribute("VType", _vtype)
    VarName = _attribute("VarName", _check_name)

    @property
    def Obj(self):
        self._check("Obj")
        return self._model._objective._terms.get(self, 0.0)

    def __add__(self, other):
        return LinExpr(self) + other

    __radd__ = __add__

    def __sub__(self, other):
        return LinExpr(self) - other

    def __rsub__(self, other):
        return LinExpr._of(other) - LinExpr(self)

    def __neg__(self):
        return -LinExpr(self)

    def __mul__(self, other):
        return LinExpr(self) * other

    __rmul__ = __mul__

    def __truediv__(self, other):
        return LinExpr(self) / other

    @property
    def X(self):
        return self._model._solution("X", self)

    @property
    def RC(self):
        return self._model._solution("RC", self)


class Constr(_Element):
    """A linear constraint: its row of the model, its sense, and its right-hand side."""

    def __init__(self, model, index, sense, name):
        self._model = model
        self.index = index
        self._attrs = {"Sense": sense, "ConstrName": name}
        self._range = False
        self._in_model = self._removed = False

    Sense = property(lambda self: self._get("Sense"))
    ConstrName = _attribute("ConstrName", _check_name)

    @property
    def RHS(self):
        self._check("RHS")
        _, _, lo, hi = self._model._rows[self.index]
        return lo if self._attrs["Sense"] in (GRB.GREATER_EQUAL, GRB.EQUAL) else hi

    @RHS.setter
    def RHS(self, value):
        if self._range:
            raise GurobiError(10003, "the stand-in does not change the RHS of a range")
        if self._removed:
            raise GurobiError(10005, "Unable to set attribute 'RHS'")
        self._model._pending.append(lambda: self._model._set_rhs(self, float(value)))

    @property
    def Pi(self):
        return self._model._solution("Pi", self)


def quicksum(items):
    total = LinExpr()
    for x in items:
        total += x
    return total


class _Params:
    _DEFAULTS = {
        "OutputFlag": 1,
        "DualReductions": 1,
        "TimeLimit": GRB.INFINITY,
        "NodeLimit": GRB.INFINITY,
        "MIPGap": 1e-4,
    }

    def __init__(self):
        object.__setattr__(self, "_values", dict(self._DEFAULTS))

    def __getattr__(self, name):
        values = object.__getattribute__(self, "_values")
        if name not in values:
            raise GurobiError(10007, "Unknown parameter '%s'" % name)
        return values[name]

    def __setattr__(self, name, value):
        if name not in self._values:
            raise GurobiError(10007, "Unknown parameter '%s'" % name)
        self._values[name] = value


class Model:
    def __init__(self, name=""):
        self.ModelName = _check_name(name)
        self.Params = _Params()
        self._vars = []
        self._rows = []  # (name, LinExpr without constant, lower, upper)
        self._objective = LinExpr()
        self._sense = GRB.MINIMIZE
        self._pending = []  # the changes not yet processed, each a call that makes it
        self._added = []  # the variables and constraints added since the last update
        self._discard()

    def _discard(self):
        """Forgets the last solve, as Gurobi does once it processes a change to the model."""
        self.Status, self.SolCount = GRB.LOADED, 0
        self._x = self._objval = None
        self._pi = None  # each row's dual value, after an LP is solved to optimality
        self._rc = None  # each column's reduced cost, likewise

    def update(self):
        if not self._pending and not self._added:
            return
        for change in self._pending:
            change()
        for item in self._added:
            item._in_model = not item._removed
        self._pending, self._added = [], []
        self._discard()

    def _solution(self, attr, item):
        """A solution attribute of a variable or constraint: X with a solution; Pi and RC once
        a model without integer variables is solved to optimality."""
        item._check(attr)
        values = {"X": self._x, "Pi": self._pi, "RC": self._rc}[attr]
        if values is None:
            raise GurobiError(10005, "Unable to retrieve attribute '%s'" % attr)
        return float(values[item.index])

    ModelSense = property(
        lambda self: self._sense,
        lambda self, sense: self._pending.append(lambda: setattr(self, "_sense", sense)))

    def _set_rhs(self, constr, value):
        name, body, lo, hi = self._rows[constr.index]
        sense = constr._attrs["Sense"]
        if sense == GRB.LESS_EQUAL:
            hi = value
        elif sense == GRB.GREATER_EQUAL:
            lo = value
        else:
            lo = hi = value
        self._rows[constr.index] = (name, body, lo, hi)

    def remove(self, item):
        if not isinstance(item, Constr) or item._model is not self:
            raise GurobiError(10003, "the stand-in removes only constraints of the model")

        def gone():
            self._rows[item.index] = (item._attrs["ConstrName"], LinExpr(), -math.inf, math.inf)
            item._in_model, item._removed = False, True

        self._pending.append(gone)

    def chgCoeff(self, constr, var, newvalue):
        if not isinstance(constr, Constr) or constr._model is not self:
            raise GurobiError(10003, "Constraint not in model")
        if not isinstance(var, Var) or var._model is not self:
            raise GurobiError(10003, "Variable not in model")
        newvalue = float(newvalue)

        def change():
            body = self._rows[constr.index][1]
            body._terms.pop(var, None)
            body._listed = None
            if newvalue != 0.0:
                body._add_term(var, newvalue)

        self._pending.append(change)

    def addVar(self, lb=0.0, ub=GRB.INFINITY, obj=0.0, vtype=GRB.CONTINUOUS, name="",
               column=None):
        v = Var(self, len(self._vars), float(lb), float(ub), vtype, _check_name(name))
        self._vars.append(v)
        self._added.append(v)
        if obj:
            self._pending.append(lambda: self._objective._add_term(v, float(obj)))
        return v

    def _add_row(self, expr, lo, hi, name, sense, owned=False):
        # the row's own copy of the expression (`owned`: already one), its constant moved over
        body = expr if owned else LinExpr._of(expr)
        const, body._const = body._const, 0.0
        self._rows.append((_check_name(name), body, lo - const, hi - const))
        constr = Constr(self, len(self._rows) - 1, sense, name)
        self._added.append(constr)
        return constr

    def addLConstr(self, lhs, sense=None, rhs=None, name=""):
        expr, other = LinExpr._of(lhs), LinExpr._of(rhs)
        if other._terms:
            expr = expr - other
        else:
            expr._const -= other._const
        if sense == GRB.LESS_EQUAL:
            return self._add_row(expr, -math.inf, 0.0, name, sense, True)
        if sense == GRB.GREATER_EQUAL:
            return self._add_row(expr, 0.0, math.inf, name, sense, True)
        if sense == GRB.EQUAL:
            return self._add_row(expr, 0.0, 0.0, name, sense, True)
        raise GurobiError(10003, "Invalid constraint sense")

    def addRange(self, expr, lower, upper, name=""):
        # Gurobi states a range as an equality over a range variable it adds; the stand-in keeps
        # the row's two bounds instead and does not let its RHS change.
        constr = self._add_row(expr, float(lower), float(upper), name, GRB.EQUAL)
        constr._range = True
        return constr

    def setObjective(self, expr, sense=None):
        expr = LinExpr._of(expr)

        def change():
            self._objective = expr
            if sense is not None:
                self._sense = sense

        self._pending.append(change)

    @property
    def ObjVal(self):
        if self._objval is None:
            raise GurobiError(10005, "Unable to retrieve attribute 'ObjVal'")
        return self._objval

    # ---- solving ----

    def _bound(self, value):
        return -math.inf if value <= -GRB.INFINITY else math.inf if value >= GRB.INFINITY else value

    def _arrays(self):
        n = len(self._vars)
        c = np.zeros(n)
        for var, coeff in self._objective._terms.items():
            c[var.index] += coeff
        rows, cols, vals, lower, upper = [], [], [], [], []
        for i, (_, body, lo, hi) in enumerate(self._rows):
            # Gurobi takes coefficients that HiGHS refuses as a model error (above 1e15): such a
            # row reaches HiGHS divided down to that size.
            scale = max([1.0] + [abs(coeff) / _HIGHS_LARGEST for coeff in body._terms.values()])
            for var, coeff in body._terms.items():
                rows.append(i)
                cols.append(var.index)
                vals.append(coeff / scale)
            lower.append(lo / scale)
            upper.append(hi / scale)
        constraints = []
        if self._rows:
            matrix = coo_matrix((vals, (rows, cols)), shape=(len(self._rows), n)).tocsr()
            constraints.append(LinearConstraint(matrix, lower, upper))
        kinds = [v._attrs["VType"] for v in self._vars]
        integrality = np.array([0 if kind == GRB.CONTINUOUS else 1 for kind in kinds])
        lb = [self._bound(v._attrs["LB"]) for v in self._vars]
        ub = [self._bound(v._attrs["UB"]) for v in self._vars]
        for k, kind in enumerate(kinds):
            if kind == GRB.BINARY:
                lb[k], ub[k] = max(lb[k], 0.0), min(ub[k], 1.0)
        return c, constraints, integrality, Bounds(lb, ub), rows, cols

    def _free_improving_column(self, c, lb, ub, used):
        """A column that improves the objective without limit and appears in no row: the case
        that presolve's dual reductions settle as infeasible or unbounded at once."""
        for k in range(len(c)):
            if k in used:
                continue
            if (c[k] < 0 and math.isinf(ub[k])) or (c[k] > 0 and math.isinf(lb[k])):
                return True
        return False

    def _milp(self, c, constraints, integrality, bounds):
        options = {"mip_rel_gap": float(self.Params.MIPGap)}
        if self.Params.TimeLimit < GRB.INFINITY:
            options["time_limit"] = float(self.Params.TimeLimit)
        if self.Params.NodeLimit < GRB.INFINITY:
            options["node_limit"] = int(self.Params.NodeLimit)
        # HiGHS's presolve can abort the process on coefficients far apart, which Gurobi does
        # not: the stand-in solves in a child process, and without presolve where that aborts.
        for presolve in (True, False):
            result = _in_child(milp, c, constraints=constraints, integrality=integrality,
                               bounds=bounds, options=dict(options, presolve=presolve))
            if result is not None:
                return result
        return None

    def _limit(self, result):
        """The status of a solve that a limit stopped: HiGHS says "iteration limit" of its node
        limit."""
        node = self.Params.NodeLimit < GRB.INFINITY and "iteration" in str(result.message).lower()
        return GRB.NODE_LIMIT if node else GRB.TIME_LIMIT

    def _duals(self, c, constraints, bounds, sign):
        """Each row's dual value and each column's reduced cost, from the LP solved again by
        linprog, which gives marginals; (None, None) where that solve does not end optimal."""
        # The rows' sides with a bound, in the order of the rows, each row's upper side before
        # its lower one: (row, sign) for the inequalities, the row for the equations.
        ub_rows, ub_signs, eq_rows = np.zeros(0, dtype=int), np.zeros(0), np.zeros(0, dtype=int)
        if constraints:
            matrix = constraints[0].A.tocsr()
            lower = np.asarray(constraints[0].lb, dtype=float)
            upper = np.asarray(constraints[0].ub, dtype=float)
            equal = lower == upper
            eq_rows = np.flatnonzero(equal & np.isfinite(upper))
            sides = np.concatenate([2 * np.flatnonzero(~equal & np.isfinite(upper)),
                                    2 * np.flatnonzero(~equal & np.isfinite(lower)) + 1])
            sides.sort()
            ub_rows, ub_signs = sides // 2, 1.0 - 2.0 * (sides % 2)
        a_ub = b_ub = a_eq = b_eq = None
        if ub_rows.size:
            a_ub = diags(ub_signs) @ matrix[ub_rows]
            b_ub = ub_signs * np.where(ub_signs > 0, upper[ub_rows], lower[ub_rows])
        if eq_rows.size:
            a_eq, b_eq = matrix[eq_rows], upper[eq_rows]
        result = _in_child(linprog, c, A_ub=a_ub, b_ub=b_ub, A_eq=a_eq, b_eq=b_eq,
                           bounds=list(zip(bounds.lb, bounds.ub)), method="highs")
        if result is None or result.status != 0:
            return None, None
        pi = np.zeros(len(self._rows))
        if ub_rows.size:
            np.add.at(pi, ub_rows, ub_signs * result.ineqlin.marginals)
        if eq_rows.size:
            np.add.at(pi, eq_rows, result.eqlin.marginals)
        pi = [float(v) for v in pi]
        # The rows reach HiGHS divided by their scale; a dual value is per unit of the RHS.
        for i, (_, body, _, _) in enumerate(self._rows):
            scale = max([1.0] + [abs(a) / _HIGHS_LARGEST for a in body._terms.values()])
            pi[i] = sign * pi[i] / scale
        # A reduced cost is the change in the objective for a unit's move of the bound the
        # column rests at, and 0 for a column between its bounds.
        rc = [sign * (lo + hi) for lo, hi in zip(result.lower.marginals, result.upper.marginals)]
        return pi, rc

    def optimize(self):
        self.update()
        self._discard()
        c, constraints, integrality, bounds, _, cols = self._arrays()
        sign = 1.0 if self.ModelSense == GRB.MINIMIZE else -1.0
        n = len(self._vars)
        if self.Params.OutputFlag:
            print("Optimize a model with %d rows, %d columns and %d nonzeros"
                  % (len(self._rows), n, len(cols)))
        dual = self.Params.DualReductions != 0
        if n == 0:
            feasible = all(lo <= 1e-9 and hi >= -1e-9 for _, _, lo, hi in self._rows)
            if not feasible:
                self.Status = GRB.INFEASIBLE
                return
            self.Status, self.SolCount = GRB.OPTIMAL, 1
            self._x, self._objval = np.zeros(0), self._objective.getConstant()
            return
        if dual and self._free_improving_column(sign * c, bounds.lb, bounds.ub, set(cols)):
            self.Status = GRB.INF_OR_UNBD
            return
        result = self._milp(sign * c, constraints, integrality, bounds)
        if result is None:
            self.Status = GRB.NUMERIC  # the solve ended on numerical trouble
            return
        if result.x is not None and result.status in (0, 1):
            self.Status = GRB.OPTIMAL if result.status == 0 else self._limit(result)
            self.SolCount = 1
            self._x = result.x
            self._objval = float(c @ result.x) + self._objective.getConstant()
            if result.status == 0 and not integrality.any():
                self._pi, self._rc = self._duals(sign * c, constraints, bounds, sign)
            return
        message = str(result.message).lower()
        no_optimum = result.status == 3 or (
            result.status == 4 and "unbounded" in message and "infeasible" in message)
        if result.status == 2 and not no_optimum:
            self.Status = GRB.INFEASIBLE
        elif result.status == 1:
            self.Status = self._limit(result)
        elif not no_optimum:
            self.Status = GRB.NUMERIC  # HiGHS ended in its own error
        elif dual:
            self.Status = GRB.INF_OR_UNBD
        else:
            # Without dual reductions: an improving ray of a feasible relaxation is reported as
            # unbounded, whether or not an integer point exists.
            relaxed = self._milp(np.zeros(n), constraints, np.zeros(n), bounds)
            if relaxed is None:
                self.Status = GRB.NUMERIC
            else:
                self.Status = GRB.UNBOUNDED if relaxed.x is not None else GRB.INFEASIBLE
