// The gurobipy program: the same model built with Gurobi's Python interface.
#include "velda/core/python_export.hpp"

namespace velda::core {
namespace {

// The program's opening: imports, the time limit, one Gurobi model and the tables the model body
// fills. _var adds a variable and records its column and its position. _add_row moves the
// expression's constant into both bounds and merges the terms by column, dropping those of 0, so
// `x + x + 0*y + 3 <= 10` is stored as [(x, 2.0)] with upper bound 7. A row left without terms is
// not added; it goes to _unmet when a bound misses 0 by more than 1e-9. Gurobi gets each row
// divided by _row_unit, and _constrs records that scale with the stored name.
const char* kPrelude = R"PY(
# Standalone gurobipy program written by Corvane from an RIR model.
# Run it with a Python that has gurobipy and a Gurobi licence: python3 this_file.py
import gc
import math
import time
from collections import namedtuple

import gurobipy as gp
from gurobipy import GRB

# The longest the program may solve, in seconds from its first solve, or None for no limit. A
# solve cut short by it prints its best point that holds as "feasible".
TIME_LIMIT = 600

_model = gp.Model()
_columns = []  # (name, lower bound, upper bound, integer), as the model writes them
_vars = []  # the Gurobi variable of each column
_position = {}  # Gurobi variable -> its column
_rows = []  # (label, [(column, coefficient)], lower bound, upper bound), as the model writes them
# The Gurobi constraint of each row, what the row is divided by there, and the name Gurobi
# stores for it. The program reads nothing back of a constraint or a variable from Gurobi but
# its solution: Gurobi answers no query of an object added or changed since its last update.
_constrs = []
_unmet = []  # constraints without variables that cannot hold
_lsum = gp.quicksum


def _gurobi_name(name):
    """The name as Gurobi stores it, which must be ASCII: a backslash and every character
    outside ASCII are escaped, so distinct names stay distinct. Printed names stay as the
    model spells them."""
    if name is None:
        return ""
    return name.replace("\\", "\\\\").encode("ascii", "backslashreplace").decode("ascii")


def _var(name, lb, ub, integer):
    v = _model.addVar(
        lb=-GRB.INFINITY if lb == -math.inf else lb,
        ub=GRB.INFINITY if ub == math.inf else ub,
        vtype=GRB.INTEGER if integer else GRB.CONTINUOUS,
        name=_gurobi_name(name),
    )
    _position[v] = len(_vars)
    _columns.append((name, float(lb), float(ub), bool(integer)))
    _vars.append(v)
    return v


def _terms(expr):
    return [(_position[expr.getVar(i)], expr.getCoeff(i)) for i in range(expr.size())]


def _merged(expr):
    """The expression's terms with one coefficient for each column, those of 0 left out: a
    LinExpr keeps `a[j] * x[j]` at a[j] = 0, and `x + x` as two terms."""
    merged = {}
    for k, a in _terms(expr):
        merged[k] = merged.get(k, 0.0) + a
    return [(k, a) for k, a in merged.items() if a != 0.0]


def _add_row(name, expr, lo, hi):
    label = _row_label(name)
    lo -= expr.getConstant()
    hi -= expr.getConstant()
    terms = _merged(expr)
    if not terms:
        if lo > 1e-9 or hi < -1e-9:
            _unmet.append(label)
        return
    # the row as `_rows` holds it: a coefficient of 0 would count as another number of the row
    expr = gp.LinExpr([a for _, a in terms], [_vars[k] for k, _ in terms])
    _rows.append((label, terms, lo, hi))
    # The row reaches Gurobi in units near 1 (`_row_unit`), bounds with it.
    scale = _row_unit(terms, lo, hi)
    if scale != 1.0:
        expr, lo, hi = expr * (1.0 / scale), lo / scale, hi / scale
    stored = _gurobi_name(name)
    _constrs.append((_add_constr(expr, lo, hi, stored), scale, stored))


def _add_constr(expr, lo, hi, stored):
    """Adds lo <= expr <= hi to the model as its own kind of constraint; None for a row without
    a bound, which Gurobi is not given."""
    if lo == hi:
        return _model.addLConstr(expr, GRB.EQUAL, lo, name=stored)
    if lo == -math.inf and hi == math.inf:
        return None
    if lo == -math.inf:
        return _model.addLConstr(expr, GRB.LESS_EQUAL, hi, name=stored)
    if hi == math.inf:
        return _model.addLConstr(expr, GRB.GREATER_EQUAL, lo, name=stored)
    return _model.addRange(expr, lo, hi, name=stored)


def _expr(x):
    return gp.LinExpr() + x
)PY";

// The program's close, run once the model body has set the objective and sense. It freezes the
// garbage collector, sets the objective with a zero gap and takes a first status. A model that
// _trusted doubts is solved first as a relaxation, and an unbounded answer is checked by a
// zero-objective search for a point. Only a word the solver gave on the model goes to _settle.
// Every status then passes through _certify and _unscaled before the status, any note, the
// objective and each column are printed, with integer columns as int.
const char* kEpilogue = R"PY(

# ---- solve ----
# The model's rows and columns live as long as the program: the collector of reference cycles
# need not walk them again at each of its rounds during the solve.
gc.freeze()
_cost = gp.LinExpr() + _objective
_cost_terms, _cost_constant = _terms(_cost), _cost.getConstant()
_model.setObjective(_cost, GRB.MAXIMIZE if _sense == "maximize" else GRB.MINIMIZE)
_model.Params.OutputFlag = 0
# A zero relative gap: "optimal" is said only of a proved optimum.
_model.Params.MIPGap = 0


def _optimize():
    """Solves the model within what is left of TIME_LIMIT."""
    left = _seconds_left()
    _model.Params.TimeLimit = GRB.INFINITY if left is None else left
    _model.optimize()


_STATUS = {
    GRB.OPTIMAL: "optimal",
    GRB.INFEASIBLE: "infeasible",
    GRB.UNBOUNDED: "unbounded",
    GRB.INF_OR_UNBD: "infeasible or unbounded",
}


_handed = None  # the rows as Gurobi has them: (terms, lower bound, upper bound)


def _hand_rows():
    """Gives Gurobi the rows as `_given` holds them, changing only what differs from what it
    has: a row whose kind changed (an equality that lost its slack is one-sided) is replaced;
    in a row of the same kind, strengthening changes a one-sided row only, so a changed bound
    is the row's RHS."""
    global _handed
    if _handed is None:
        _handed = [(terms, lo, hi) for _, terms, lo, hi in _rows]

    def kind(row):
        return math.isinf(row[1]), math.isinf(row[2]), row[1] == row[2]

    for i, (row, had) in enumerate(zip(_given, _handed)):
        if row == had:
            continue
        constr, scale, stored = _constrs[i]
        if constr is None or kind(row) != kind(had) or _row_unit(*row) != scale:
            scale = _row_unit(*row)
            if constr is not None:
                _model.remove(constr)
            terms, lo, hi = row
            expr = gp.LinExpr([a / scale for _, a in terms], [_vars[k] for k, _ in terms])
            _constrs[i] = (_add_constr(expr, lo / scale, hi / scale, stored), scale, stored)
            continue
        old, new = dict(had[0]), dict(row[0])
        for k in sorted(set(old) | set(new)):
            if old.get(k, 0.0) != new.get(k, 0.0):
                _model.chgCoeff(constr, _vars[k], new.get(k, 0.0) / scale)
        if row[1:] != had[1:]:
            constr.RHS = (row[2] if math.isinf(row[1]) else row[1]) / scale
    _handed = list(_given)
    return None


def _bound_columns(lower, upper):
    for k, v in enumerate(_vars):
        v.LB = max(lower[k], -GRB.INFINITY)
        v.UB = min(upper[k], GRB.INFINITY)


def _first_status():
    """The status of the first solve: a word of _STATUS, "feasible" for a point the time limit
    cut short, or an error; and whether it is the solver's word on the model, for _settle."""
    fault = _time_limit_fault()
    if fault is not None:
        return fault, False
    if _unmet:
        return "infeasible", False
    _start_clock()
    _tighten()
    _hand_rows()
    _bound_columns(_lower, _upper)
    # Where a big coefficient would keep the solver's claims from counting, the search starts
    # from the relaxation, whose optimum bounds the model all the same.
    relaxed = not _trusted(_lower, _upper)
    if relaxed:
        _kinds(GRB.CONTINUOUS)
    _optimize()
    if relaxed:
        _kinds(GRB.INTEGER)
        if _model.Status == GRB.OPTIMAL:
            return "relaxed", True
        if _model.Status == GRB.INFEASIBLE:
            return "infeasible", False  # the relaxation's word
        if _model.Status in (GRB.UNBOUNDED, GRB.INF_OR_UNBD):
            # A relaxation without a finite optimum, or one that may have no point, leaves the
            # model's own feasibility open: the search for a point decides it, and the proofs
            # of the answer's step confirm its word.
            return _decide_unbounded()
    if _model.Status == GRB.INF_OR_UNBD:
        # Presolve's dual reductions cannot tell infeasible from unbounded; without them Gurobi
        # gives a definite answer.
        _model.Params.DualReductions = 0
        _optimize()
    if _model.Status == GRB.UNBOUNDED:
        return _decide_unbounded()
    if _model.Status in _STATUS:
        return _STATUS[_model.Status], True
    if _model.SolCount > 0:
        return "feasible", True
    return (_out_of_time() if _model.Status == GRB.TIME_LIMIT else "error"), False


def _decide_unbounded():
    """Decides a model whose relaxation has no finite optimum: an improving ray says nothing of
    feasibility, so the model is unbounded only when it has a point, which a solve with a zero
    objective looks for. On integer columns without a finite bound that search need not end,
    so it stops after a few nodes and may leave the answer undecided. Gives the status and
    False, as `_first_status` does for a word that is not the solver's on the model."""
    global _unbounded_point
    _model.setObjective(gp.LinExpr())
    if any(col[3] and (math.isinf(col[1]) or math.isinf(col[2])) for col in _columns):
        _model.Params.NodeLimit = 200
    try:
        _optimize()
    finally:
        _model.Params.NodeLimit = GRB.INFINITY
    if _model.Status == GRB.INFEASIBLE:
        return "infeasible", False
    if _model.SolCount == 0:
        return "infeasible or unbounded", False
    _unbounded_point = _whole([v.X for v in _vars])
    return "unbounded", False


def _solve_within(lower, upper):
    """Solves again with the columns' bounds at lower and upper."""
    _bound_columns(lower, upper)
    _optimize()
    if _model.Status == GRB.OPTIMAL:
        return "optimal", [v.X for v in _vars]
    if _model.Status == GRB.INFEASIBLE:
        return "infeasible", None
    if _model.SolCount > 0:
        return "feasible", [v.X for v in _vars]
    return ("stopped" if _model.Status == GRB.TIME_LIMIT else "error"), None


def _kinds(kind):
    """Makes every integer column of the model `kind`: continuous for a relaxation, or integer."""
    for v, col in zip(_vars, _columns):
        if col[3]:
            v.VType = kind


def _relaxed_within(lower, upper):
    """Solves the relaxation within lower and upper: every integer column continuous for the
    one solve."""
    _kinds(GRB.CONTINUOUS)
    try:
        return _solve_within(lower, upper)
    finally:
        _kinds(GRB.INTEGER)


_unbounded_point = None  # a point of a model the solver calls unbounded


def _columns_in_doubt(point):
    """The columns whose bounds `_faults` checks one by one: every one."""
    return range(min(len(_columns), len(point)))


def _rows_in_doubt(point):
    """The rows `_faults` checks one by one: every one."""
    return range(len(_rows))


def _quick_dual_bound(cost, duals, point):
    """No bound short of the exact sums of `_dual_bound`."""
    return None


def _lp(cost, rows, lower, upper):
    """Solves the linear program: minimize cost ({column: coefficient}) over rows (terms, lower
    bound, upper bound) and column bounds, in a model of its own. Gives its status ("optimal",
    "infeasible", "unbounded", "stopped" or "error"), its point (or None) and a multiplier for
    each row (or None), the change in the least objective for each unit a row's bound moves."""
    lp = gp.Model()
    lp.Params.OutputFlag = 0
    lp.Params.DualReductions = 0
    left = _seconds_left()
    if left is not None:
        lp.Params.TimeLimit = left
    kept, lower, upper, at_lower, at_upper = _folded(rows, lower, upper)
    xs = [lp.addVar(lb=max(lo, -GRB.INFINITY), ub=min(hi, GRB.INFINITY)) for lo, hi in
          zip(lower, upper)]
    constrs = []
    for terms, lo, hi in (rows[i] for i in kept):
        scale = _row_unit(terms, lo, hi)
        expr = gp.LinExpr([a / scale for _, a in terms], [xs[k] for k, _ in terms])
        sides = [(GRB.EQUAL, lo)] if lo == hi else [(GRB.LESS_EQUAL, hi), (GRB.GREATER_EQUAL, lo)]
        constrs.append((scale, [lp.addLConstr(expr, sense, bound / scale)
                                for sense, bound in sides if not math.isinf(bound)]))
    lp.setObjective(gp.LinExpr([a for a in cost.values()], [xs[k] for k in cost]), GRB.MINIMIZE)
    lp.optimize()
    status = {GRB.OPTIMAL: "optimal", GRB.INFEASIBLE: "infeasible", GRB.UNBOUNDED: "unbounded",
              GRB.TIME_LIMIT: "stopped"}.get(lp.Status, "error")
    if lp.SolCount == 0:
        return status, None, None
    duals = None
    if status == "optimal":
        try:
            duals = [sum(c.Pi for c in row) / scale for scale, row in constrs]
            # a reduced cost is the change for a unit's move of the bound its column rests at:
            # the lower one where it is above 0 (in this minimization), the upper one below 0
            rc = {k: xs[k].RC for k in set(at_lower) | set(at_upper)}
            duals = _unfolded_duals(len(rows), kept, duals, at_lower, at_upper,
                                    lambda k, side: rc[k] if rc[k] * side < 0 else 0.0)
        except gp.GurobiError:
            duals = None  # no dual values: the answer stands without a bound proved
    return status, [v.X for v in xs], duals


_written = _scale_columns()
if _scales is not None:
    # Gurobi gets the columns in their powers of two: the rows, in the units near 1 that the
    # scaled columns give them, and the objective.
    _model.update()
    for _i, (_, _terms_i, _lo, _hi) in enumerate(_rows):
        _constr, _scale, _stored = _constrs[_i]
        if _constr is not None:
            _model.remove(_constr)
        _scale = _row_unit(_terms_i, _lo, _hi)
        _expr_i = gp.LinExpr([_a / _scale for _, _a in _terms_i], [_vars[_k] for _k, _ in _terms_i])
        _constrs[_i] = (_add_constr(_expr_i, _lo / _scale, _hi / _scale, _stored), _scale, _stored)
    _model.setObjective(gp.LinExpr([_a for _, _a in _cost_terms],
                                   [_vars[_k] for _k, _ in _cost_terms]) + _cost_constant,
                        GRB.MAXIMIZE if _sense == "maximize" else GRB.MINIMIZE)
_status, _own = _first_status()
_point = _note = None
if _own and _status in ("optimal", "feasible", "relaxed"):
    _status, _point, _note = _settle(_solve_within, _relaxed_within, _status,
                                     [v.X for v in _vars])
elif _own and _status == "infeasible":
    _status, _point, _note = _settle(_solve_within, _relaxed_within, _status, None)
elif _status == "unbounded":
    _point = _unbounded_point
# Gurobi has the model without its objective once it called it unbounded (`_first_status`).
_status, _point, _note = _unscaled(_written, *_certify(
    _status, _point, _note,
    lambda values: _settle(_solve_within, _relaxed_within, "relaxed", values)))
print("status:", _status)
if _note is not None:
    print("note:", _note)
print("objective:", repr(_objective_at(_point)) if _point is not None else "None")
if _point is not None:
    for (_label, _, _, _integer), _v in zip(_columns, _point):
        print(_label, "=", int(_v) if _integer else _v)
)PY";

}  // namespace

// Returns the whole program as one string. The shebang comes first, so the file can run as a
// script, then `header` as given, then the parts in the order below.
std::string gurobipy_program(const Instance& inst, const std::string& header) {
  // The order decides what runs when. The prelude only defines names and state, the model body's
  // calls then build the model, and the epilogue's top-level code solves it last, so everything
  // the epilogue calls must be defined by the parts before it. A name that a function uses, such
  // as _row_unit in _add_row, is looked up only when the function runs, so it need only be defined
  // before the model body calls that function.
  return "#!/usr/bin/env python3\n" + header + kPrelude + python_common_helpers() +
         python_strengthening_helpers() + python_column_scaling_helpers() +
         python_answer_helpers() + python_exact_search_helpers() + python_certificate_helpers() +
         python_model_body(inst) + kEpilogue;
}

}  // namespace velda::core
