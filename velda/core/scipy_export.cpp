// The SciPy program: linear expressions as small Python objects, solved with
// scipy.optimize.milp over a sparse constraint matrix.
#include "velda/core/python_export.hpp"

namespace velda::core {
namespace {

const char* kPrelude = R"PY(
# Standalone SciPy program written by Corvane from an RIR model.
# Run it with a Python that has SciPy 1.9 or later: python3 this_file.py
import math
from collections import namedtuple

import numpy as np
from scipy.optimize import Bounds, LinearConstraint, milp
from scipy.sparse import coo_matrix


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
_rows = []  # (name, {column: coefficient}, lower bound, upper bound)
_unmet = []  # constraints without variables that cannot hold


def _var(name, lb, ub, integer):
    _columns.append((name, float(lb), float(ub), bool(integer)))
    return _Lin({len(_columns) - 1: 1.0})


def _add_row(name, expr, lo, hi):
    terms = {k: v for k, v in expr.terms.items() if v != 0.0}
    lo -= expr.const
    hi -= expr.const
    if not terms:
        if lo > 1e-9 or hi < -1e-9:
            _unmet.append(name)
        return
    _rows.append((name, terms, lo, hi))


def _expr(x):
    return _Lin.of(x)
)PY";

const char* kEpilogue = R"PY(

# ---- solve ----
def _decide_unbounded(constraints, integrality, bounds):
    """Decides "unbounded or infeasible": the relaxation has no finite optimum, so the model
    is unbounded exactly when it has a feasible point, which a search with a zero objective
    looks for. On integer columns without a finite bound that search need not end, so it
    stops after a few nodes and may leave the answer undecided."""
    open_integer = any(col[3] and (math.isinf(col[1]) or math.isinf(col[2])) for col in _columns)
    check = milp(
        np.zeros(len(_columns)),
        constraints=constraints,
        integrality=integrality,
        bounds=bounds,
        options={"node_limit": 200} if open_integer else {},
    )
    if check.x is not None:
        return "unbounded"
    if check.status == 2:
        return "infeasible"
    return "infeasible or unbounded"


def _limit_text(value, lo, hi):
    if lo == hi:
        return "%r where %r is required" % (value, lo)
    if value > hi:
        return "%r where at most %r is allowed" % (value, hi)
    return "%r where at least %r is required" % (value, lo)


def _broken(x):
    """What the solver's point breaks of the model as written, or None. A row may miss its
    bounds by a millionth of its size: the largest of its coefficients, of its terms at the
    point and of its finite bounds."""
    for (label, lo, hi, _), v in zip(_columns, x):
        slack = 1e-6 * max(1.0, abs(v))
        if v < lo - slack or v > hi + slack:
            return "the bounds of %s: %s" % (label, _limit_text(float(v), lo, hi))
    for i, (name, terms, lo, hi) in enumerate(_rows):
        value = sum(v * x[k] for k, v in terms.items())
        size = max(abs(v) for v in terms.values())
        size = max(size, sum(abs(v * x[k]) for k, v in terms.items()))
        size = max([size] + [abs(b) for b in (lo, hi) if not math.isinf(b)])
        if value < lo - 1e-6 * size or value > hi + 1e-6 * size:
            label = name if name is not None else "unnamed constraint %d" % (i + 1)
            return "%s: %s" % (label, _limit_text(float(value), lo, hi))
    return None


def _solve():
    objective = _Lin.of(_objective)
    n = len(_columns)
    if _unmet:
        return "infeasible", None, None
    if n == 0:
        return "optimal", objective.const, []
    c = np.zeros(n)
    for k, v in objective.terms.items():
        c[k] += v
    sign = -1.0 if _sense == "maximize" else 1.0
    # Each row goes to the solver divided by its largest coefficient's magnitude, bounds with
    # it: a row of small coefficients then keeps them above the solver's tolerance for
    # dropping matrix entries.
    rows, cols, vals, lower, upper = [], [], [], [], []
    for i, (_, terms, lo, hi) in enumerate(_rows):
        scale = max(abs(v) for v in terms.values())
        for k, v in terms.items():
            rows.append(i)
            cols.append(k)
            vals.append(v / scale)
        lower.append(lo / scale)
        upper.append(hi / scale)
    constraints = []
    if _rows:
        matrix = coo_matrix((vals, (rows, cols)), shape=(len(_rows), n)).tocsr()
        constraints.append(LinearConstraint(matrix, lower, upper))
    integrality = np.array([1 if col[3] else 0 for col in _columns])
    bounds = Bounds([col[1] for col in _columns], [col[2] for col in _columns])
    # A zero relative gap: "optimal" is said only of a proved optimum.
    result = milp(
        sign * c,
        constraints=constraints,
        integrality=integrality,
        bounds=bounds,
        options={"mip_rel_gap": 0.0},
    )
    if result.x is None:
        message = str(result.message).lower()
        undecided = result.status == 4 and "unbounded" in message and "infeasible" in message
        if result.status == 3 or undecided:
            return _decide_unbounded(constraints, integrality, bounds), None, None
        return ("infeasible" if result.status == 2 else "error"), None, None
    broken = _broken(result.x)
    if broken is not None:
        return "error: the solver's point breaks " + broken, None, None
    status = "optimal" if result.status == 0 else "feasible"
    return status, float(c @ result.x) + objective.const, result.x


_status, _value, _x = _solve()
print("status:", _status)
print("objective:", repr(_value) if _value is not None else "None")
if _x is not None:
    for (_label, _, _, _integer), _v in zip(_columns, _x):
        print(_label, "=", int(round(_v)) if _integer else float(_v))
)PY";

}  // namespace

std::string scipy_program(const Instance& inst, const std::string& header) {
  return "#!/usr/bin/env python3\n" + header + kPrelude + python_common_helpers() +
         python_model_body(inst) + kEpilogue;
}

}  // namespace velda::core
