// The SciPy program: linear expressions as small Python objects, solved with
// scipy.optimize.milp over a sparse constraint matrix.
#include "velda/core/python_export.hpp"

namespace velda::core {
namespace {

// The Python program's opening: imports, the time limit, and what the model is built from. `_Lin`
// holds a linear expression as a dict from column index to coefficient plus a constant; any
// product where both sides have terms raises. `_lsum` adds into one running total rather than
// building a dict per term. `_var` appends a column and returns the expression of that column
// alone. `_add_row` moves the constant into both bounds and drops zero coefficients; a row left
// with no terms goes only to `_unmet`, and only when its bounds exclude zero by more than 1e-9.
const char* kPrelude = R"PY(
# Standalone SciPy program written by Corvane from an RIR model.
# Run it with a Python that has SciPy 1.9 or later: python3 this_file.py
import gc
import math
import os
import pickle
import sys
import time
from collections import namedtuple

import numpy as np
from scipy.optimize import Bounds, LinearConstraint, OptimizeResult, linprog, milp
from scipy.sparse import coo_matrix

# The longest the program may solve, in seconds from its first solve, or None for no limit. A
# solve cut short by it prints its best point that holds as "feasible".
TIME_LIMIT = 600


class _Lin:
    """A linear expression: column -> coefficient, plus a constant."""

    __slots__ = ("terms", "const")

    def __init__(self, terms=None, const=0.0):
        self.terms = terms if terms is not None else {}
        self.const = const

    @staticmethod
    def of(x):
        return x if isinstance(x, _Lin) else _Lin({}, float(x))

    def __add__(self, other):
        other = _Lin.of(other)
        terms = dict(self.terms)
        for k, v in other.terms.items():
            terms[k] = terms.get(k, 0.0) + v
        return _Lin(terms, self.const + other.const)

    __radd__ = __add__

    def __neg__(self):
        return _Lin({k: -v for k, v in self.terms.items()}, -self.const)

    def __sub__(self, other):
        return self + (-_Lin.of(other))

    def __rsub__(self, other):
        return _Lin.of(other) + (-self)

    def __mul__(self, c):
        if isinstance(c, _Lin):
            if c.terms and self.terms:
                raise ValueError("a product of decision variables is not linear")
            if c.terms:
                return c * self.const
            c = c.const
        return _Lin({k: v * c for k, v in self.terms.items()}, self.const * c)

    __rmul__ = __mul__

    def __truediv__(self, c):
        return self * (1.0 / c)


def _lsum(items):
    total = _Lin()
    for x in items:
        if isinstance(x, _Lin):
            for k, v in x.terms.items():
                total.terms[k] = total.terms.get(k, 0.0) + v
            total.const += x.const
        else:
            total.const += x
    return total


_columns = []  # (name, lower bound, upper bound, integer)
_rows = []  # (label, [(column, coefficient)], lower bound, upper bound)
_unmet = []  # constraints without variables that cannot hold


def _var(name, lb, ub, integer):
    _columns.append((name, float(lb), float(ub), bool(integer)))
    return _Lin({len(_columns) - 1: 1.0})


def _add_row(name, expr, lo, hi):
    label = _row_label(name)
    terms = [(k, v) for k, v in expr.terms.items() if v != 0.0]
    lo -= expr.const
    hi -= expr.const
    if not terms:
        if lo > 1e-9 or hi < -1e-9:
            _unmet.append(label)
        return
    _rows.append((label, terms, lo, hi))


def _expr(x):
    return _Lin.of(x)
)PY";

// The closing part runs the solve as the file executes and prints the answer. Each HiGHS call goes
// through `_highs`. It runs in the program's own process when there is no fork or `_tame` finds
// every number within 1e12 and the coefficients within 1e12 of each other; otherwise it goes
// through `_in_helper`. A failed call, or one ending in HiGHS's own status 4, is made again
// without presolve. `_NARROW` is 1e12 / 64, about 1.6e10: with a least coefficient of 0.01 and a
// bound of 1e9, `_wide` holds, since 1e9 > 1.6e8.
const char* kEpilogue = R"PY(

# ---- solve ----
# HiGHS has aborted only on numbers far past these (coefficients of 1e15 beside 1 or less):
# a model whose matrix, bounds and costs stay within them is solved in the program's own process.
_TAME = 1e12


def _tame(args, options):
    """Whether every number HiGHS is given lies within `_TAME` of 1 and its matrix's
    coefficients within `_TAME` of each other."""
    parts = [np.asarray(args[0], dtype=float)]
    coefficients = [c.A.data for c in options.get("constraints") or []]
    coefficients += [options[k].data for k in ("A_ub", "A_eq") if options.get(k) is not None]
    parts += [np.asarray(c.lb, dtype=float) for c in options.get("constraints") or []]
    parts += [np.asarray(c.ub, dtype=float) for c in options.get("constraints") or []]
    parts += [np.asarray(options[k], dtype=float) for k in ("b_ub", "b_eq")
              if options.get(k) is not None]
    bounds = options.get("bounds")
    if isinstance(bounds, Bounds):
        parts += [np.asarray(bounds.lb, dtype=float), np.asarray(bounds.ub, dtype=float)]
    elif bounds is not None:
        parts.append(np.array(bounds, dtype=float).ravel())  # None as nan
    for part in parts + coefficients:
        finite = np.abs(part[np.isfinite(part)])
        if finite.size and finite.max() > _TAME:
            return False
    sizes = np.abs(np.concatenate(coefficients)) if coefficients else np.zeros(0)
    sizes = sizes[sizes > 0]
    return not sizes.size or sizes.max() <= _TAME * sizes.min()


# A model whose largest number (of its rows, column bounds and costs, or 1) lies within this of
# its least coefficient (or 1) keeps every call of HiGHS within `_TAME`: the rows' units, which
# lie between a row's coefficients, and the program's strengthening and proofs move its numbers
# by far less than the room left between the two.
_NARROW = _TAME / 2**6


def _wide():
    """Whether a call of HiGHS on the model may hold numbers past `_TAME`: its largest number
    lies further than `_NARROW` from its least coefficient."""
    from itertools import chain
    from operator import itemgetter

    second, third, fourth = itemgetter(1), itemgetter(2), itemgetter(3)
    sizes = np.abs(np.fromiter(map(second, chain.from_iterable(map(second, _rows))), float))
    sizes = sizes[sizes > 0]
    numbers = chain(map(third, _rows), map(fourth, _rows), map(second, _cost_terms),
                    map(second, _columns), map(third, _columns))
    numbers = np.abs(np.fromiter(numbers, float))
    numbers = numbers[np.isfinite(numbers)]
    largest = max([1.0] + [part.max() for part in (sizes, numbers) if part.size])
    least = min(1.0, sizes.min()) if sizes.size else 1.0
    return bool(largest > _NARROW * least)


def _in_child(call, args, options):
    """call(*args, **options) in a child process where the system has fork and the numbers are
    past what HiGHS is known to take (`_tame`), so that a solver that aborts ends the child and
    not the program: its result, or None where the child died or the call failed."""
    global _highs_ran
    if not hasattr(os, "fork") or _tame(args, options):
        _highs_ran = True
        try:
            return call(*args, **options)
        except Exception:
            return None
    return _in_helper(call, args, options)


def _highs(call, *args, **options):
    """A call of HiGHS through SciPy (milp or linprog). Where HiGHS aborts on the model, or ends
    in its own error, as its presolve can on coefficients far apart, the call is made again
    without presolve; where that aborts too, the result is an error."""
    result = _in_child(call, args, options)
    if result is None or (result.status == 4 and "HiGHS Status 4:" in str(result.message)):
        retry = dict(options.get("options") or {})
        retry["presolve"] = False
        result = _in_child(call, args, dict(options, options=retry)) or result
    if result is None:
        result = OptimizeResult(status=4, x=None, message="the solver stopped on this model")
    return result


def _decide_unbounded(constraints, integrality, bounds):
    """Decides "unbounded or infeasible": the relaxation has no finite optimum, so the model
    is unbounded exactly when it has a feasible point, which a search with a zero objective
    looks for. On integer columns without a finite bound that search need not end, so it
    stops after a few nodes and may leave the answer undecided."""
    open_integer = any(col[3] and (math.isinf(col[1]) or math.isinf(col[2])) for col in _columns)
    options = {"node_limit": 200} if open_integer else {}
    if _seconds_left() is not None:
        options["time_limit"] = _seconds_left()
    check = _highs(
        milp,
        np.zeros(len(_columns)),
        constraints=constraints,
        integrality=integrality,
        bounds=bounds,
        options=options,
    )
    if check.x is not None:
        return "unbounded", _whole(check.x)
    if check.status == 2:
        return "infeasible", None
    return "infeasible or unbounded", None


def _row_scale(terms, lo, hi):
    """What a row is divided by on its way to HiGHS (`_row_unit`), and its coefficient that
    HiGHS would still drop (or None)."""
    if not terms:
        return 1.0, None
    sizes = [abs(v) for _, v in terms]
    largest, smallest = max(sizes), min(sizes)
    scale = _row_unit(terms, lo, hi)
    if smallest / scale <= _DROPPED:
        return scale, "%r beside %r" % (smallest, largest)
    return scale, None


_constraints = []  # the rows as HiGHS has them


def _hand_rows():
    """Gives HiGHS the rows as `_given` holds them; the status naming a coefficient it would
    drop, or None."""
    global _constraints
    rows, cols, vals, lower, upper = [], [], [], [], []
    for i, ((label, _, _, _), (terms, lo, hi)) in enumerate(zip(_rows, _given)):
        scale, lost = _row_scale(terms, lo, hi)
        if lost is not None:
            return "error: the solver would drop a coefficient of %s: %s" % (label, lost)
        for k, v in terms:
            rows.append(i)
            cols.append(k)
            vals.append(v / scale)
        lower.append(lo / scale)
        upper.append(hi / scale)
    _constraints = []
    if _rows:
        matrix = coo_matrix((vals, (rows, cols)), shape=(len(_rows), len(_columns))).tocsr()
        _constraints.append(LinearConstraint(matrix, lower, upper))
    return None


_lp_optimum = None  # the last linear program solved to its optimum, and its answer


def _lp(cost, rows, lower, upper):
    """Solves the linear program: minimize cost ({column: coefficient}) over rows (terms, lower
    bound, upper bound) and column bounds. Gives its status ("optimal", "infeasible",
    "unbounded", "stopped" or "error"), its point (or None) and a multiplier for each row (or
    None), the change in the least objective for each unit a row's bound moves. The same linear
    program asked again, as the proof of a linear model's optimum asks for the one its solve
    found, is not solved twice."""
    global _lp_optimum
    asked = (dict(cost), [(tuple(terms), lo, hi) for terms, lo, hi in rows], list(lower),
             list(upper))
    if _lp_optimum is None or _lp_optimum[0] != asked:
        answer = _solve_lp(cost, rows, lower, upper)
        if answer[0] != "optimal":
            return answer
        _lp_optimum = asked, answer
    status, x, duals = _lp_optimum[1]
    return status, list(x), None if duals is None else list(duals)


def _solve_lp(cost, rows, lower, upper):
    """`_lp`'s answer, from HiGHS."""
    n = len(lower)
    c = np.zeros(n)
    for k, a in cost.items():
        c[k] = a
    kept, lower, upper, at_lower, at_upper = _folded(rows, lower, upper)
    ub, eq = ([], [], [], []), ([], [], [], [])  # rows, columns, values, bounds
    places = []  # for each row: (scale, its upper side's row in ub, its lower side's, its row in eq)
    for terms, lo, hi in (rows[i] for i in kept):
        scale = _row_scale(terms, lo, hi)[0]
        place = [scale, None, None, None]
        sides = [(3, 1.0, lo, eq)] if lo == hi else [(1, 1.0, hi, ub), (2, -1.0, lo, ub)]
        for slot, sign, bound, into in sides:
            if math.isinf(bound):
                continue
            place[slot] = len(into[3])
            for k, a in terms:
                into[0].append(len(into[3]))
                into[1].append(k)
                into[2].append(sign * a / scale)
            into[3].append(sign * bound / scale)
        places.append(place)

    def matrix(part):
        if not part[3]:
            return None, None
        return coo_matrix((part[2], (part[0], part[1])), shape=(len(part[3]), n)).tocsr(), part[3]

    a_ub, b_ub = matrix(ub)
    a_eq, b_eq = matrix(eq)
    options = {}
    if _seconds_left() is not None:
        options["time_limit"] = _seconds_left()
    bounds = np.array([lower, upper], dtype=float).T  # an infinite end is no bound
    result = _highs(linprog, c, A_ub=a_ub, b_ub=b_ub, A_eq=a_eq, b_eq=b_eq, bounds=bounds,
                    method="highs", options=options)
    status = {0: "optimal", 1: "stopped", 2: "infeasible", 3: "unbounded"}.get(result.status,
                                                                              "error")
    if result.x is None:
        return status, None, None
    duals = None
    if status == "optimal":
        upper_side = result.ineqlin.marginals if a_ub is not None else []
        equal = result.eqlin.marginals if a_eq is not None else []
        duals = []
        for scale, up, down, at in places:
            y = 0.0
            if at is not None:
                y = equal[at]
            if up is not None:
                y += upper_side[up]
            if down is not None:
                y -= upper_side[down]
            duals.append(float(y) / scale)
        marginals = {-1: result.lower.marginals, 1: result.upper.marginals}
        duals = _unfolded_duals(len(rows), kept, duals, at_lower, at_upper,
                                lambda k, side: float(marginals[side][k]))
    return status, list(result.x), duals


def _solve():
    """The status, the point to print (None without one) and a note on a "feasible" answer."""
    n = len(_columns)
    fault = _time_limit_fault()
    if fault is not None:
        return fault, None, None
    if _unmet:
        return "infeasible", None, None
    if n == 0:
        return "optimal", [], None
    c = np.zeros(n)
    for k, v in _cost_terms:
        c[k] += v
    sign = -1.0 if _sense == "maximize" else 1.0
    integrality = np.array([1 if col[3] else 0 for col in _columns])
    _start_clock()
    _ready_helpers()
    _tighten()
    fault = _hand_rows()
    if fault is not None:
        return fault, None, None

    def run(lower, upper, kinds=integrality):
        # A zero relative gap: "optimal" is said only of a proved optimum; each solve ends with
        # what is left of the time.
        left = _seconds_left()
        options = {"mip_rel_gap": 0.0} if left is None else {"mip_rel_gap": 0.0, "time_limit": left}
        return _highs(
            milp,
            sign * c,
            constraints=_constraints,
            integrality=kinds,
            bounds=Bounds(lower, upper),
            options=options,
        )

    def infeasible(result):
        # SciPy gives HiGHS's "model error" the status of an infeasible model.
        return result.status == 2 and "infeasible" in str(result.message).lower()

    def solve(lower, upper, kinds=integrality):
        result = run(lower, upper, kinds)
        if result.x is not None:
            return ("optimal" if result.status == 0 else "feasible"), result.x
        if result.status == 1:
            return "stopped", None
        return ("infeasible" if infeasible(result) else "error"), None

    def relax(lower, upper):
        return solve(lower, upper, np.zeros(n))

    def search(values):
        # the search for a point from the point values, with no objective
        def without_cost(lower, upper, kinds=integrality):
            saved = c.copy()
            c[:] = 0.0
            try:
                return solve(lower, upper, kinds)
            finally:
                c[:] = saved

        return _settle(without_cost, lambda lower, upper: without_cost(lower, upper, np.zeros(n)),
                       "relaxed", values)

    global _search_for_point
    _search_for_point = search
    if not integrality.any():
        # A linear program, as written (nothing is strengthened or scaled without integer
        # columns): solved once for its optimum and the multipliers that prove it.
        status, x, _ = _lp(_min_cost(), _model_rows(), *_model_bounds())
        if status == "optimal":
            return _settle(solve, relax, "optimal", np.asarray(x))
    # Where a big coefficient would keep the solver's claims from counting, the search starts
    # from the relaxation, whose optimum bounds the model all the same.
    relaxed = not _trusted(_lower, _upper)
    result = run(_lower, _upper, np.zeros(n) if relaxed else integrality)
    if result.x is None or (relaxed and result.status != 0):
        if result.status == 1:
            return _out_of_time(), None, None
        message = str(result.message).lower()
        undecided = result.status == 4 and "unbounded" in message and "infeasible" in message
        if result.status == 3 or undecided:
            bounds = Bounds(_lower, _upper)
            status, point = _decide_unbounded(_constraints, integrality, bounds)
            return status, point, None
        if infeasible(result):
            if relaxed:
                return "infeasible", None, None
            return _settle(solve, relax, "infeasible", None)
        return "error", None, None
    if relaxed:
        return _settle(solve, relax, "relaxed", result.x)
    return _settle(solve, relax, "optimal" if result.status == 0 else "feasible", result.x)


# The model's rows and columns live as long as the program: the collector of reference cycles
# need not walk them again at each of its rounds during the solve.
gc.freeze()
_cost = _Lin.of(_objective)
_cost_terms, _cost_constant = list(_cost.terms.items()), _cost.const
_search_for_point = None  # the search for a point of a model the solver calls unbounded
_written = _scale_columns()
_status, _x, _note = _unscaled(_written, *_certify(*_solve(), _search_for_point))
print("status:", _status)
if _note is not None:
    print("note:", _note)
print("objective:", repr(_objective_at(_x)) if _x is not None else "None")
if _x is not None:
    for (_label, _, _, _integer), _v in zip(_columns, _x):
        print(_label, "=", int(_v) if _integer else _v)
# The answer is out. Run as Python's own script, the program ends here, without the
# interpreter's tear-down of SciPy's modules, which takes a fifth of a small model's time; its
# helpers end with it. Run by other Python code (runpy, exec: a frame below its own) or with
# `python3 -i`, it returns to that code or to the prompt.
if __name__ == "__main__" and sys._getframe().f_back is None and not sys.flags.interactive:
    sys.stdout.flush()
    sys.stderr.flush()
    os._exit(0)
)PY";

}  // namespace

// The program is one Python file, shebang first so it runs directly, with the caller's header
// after it. The epilogue must come last: its module-level lines run the solve as the file
// executes, so every name they reach, such as `_objective` and `_sense`, must be defined above it.
// The prelude, which defines `_columns`, `_rows`, `_var` and `_add_row`, comes before every part
// that may call them.
std::string scipy_program(const Instance& inst, const std::string& header) {
  // kPrelude opens with a newline, so its first line stands on its own whether or not `header`
  // ends with one.
  return "#!/usr/bin/env python3\n" + header + kPrelude + python_common_helpers() +
         python_strengthening_helpers() + python_column_scaling_helpers() +
         python_answer_helpers() + python_exact_search_helpers() + python_certificate_helpers() +
         python_vector_checks() + python_solver_helper() + python_model_body(inst) + kEpilogue;
}

}  // namespace velda::core
