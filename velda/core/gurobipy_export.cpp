// The gurobipy program: the same model built with Gurobi's Python interface.
#include "velda/core/python_export.hpp"

namespace velda::core {
namespace {

const char* kPrelude = R"PY(
# Standalone gurobipy program written by Corvane from an RIR model.
# Run it with a Python that has gurobipy and a Gurobi licence: python3 this_file.py
import math
from collections import namedtuple

import gurobipy as gp
from gurobipy import GRB

_model = gp.Model()
_columns = []  # (name, variable, integer)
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
    _columns.append((name, v, integer))
    return v


def _add_row(name, expr, lo, hi):
    lo -= expr.getConstant()
    hi -= expr.getConstant()
    expr -= expr.getConstant()
    if expr.size() == 0:
        if lo > 1e-9 or hi < -1e-9:
            _unmet.append(name)
        return
    # Gurobi gets the row divided by its largest coefficient's magnitude, bounds with it, so
    # that a row of small coefficients keeps them above the solver's drop tolerance.
    scale = max(abs(expr.getCoeff(i)) for i in range(expr.size()))
    if scale > 0.0 and scale != 1.0:
        expr, lo, hi = expr * (1.0 / scale), lo / scale, hi / scale
    label = _gurobi_name(name)
    if lo == hi:
        _model.addLConstr(expr, GRB.EQUAL, lo, name=label)
    elif lo == -math.inf:
        _model.addLConstr(expr, GRB.LESS_EQUAL, hi, name=label)
    elif hi == math.inf:
        _model.addLConstr(expr, GRB.GREATER_EQUAL, lo, name=label)
    else:
        _model.addRange(expr, lo, hi, name=label)


def _expr(x):
    return gp.LinExpr() + x
)PY";

const char* kEpilogue = R"PY(

# ---- solve ----
_model.setObjective(gp.LinExpr() + _objective, GRB.MAXIMIZE if _sense == "maximize" else GRB.MINIMIZE)
_model.Params.OutputFlag = 0
# A zero relative gap: "optimal" is said only of a proved optimum.
_model.Params.MIPGap = 0
_model.optimize()
if _model.Status == GRB.INF_OR_UNBD and not _unmet:
    # Presolve's dual reductions cannot tell infeasible from unbounded; without them Gurobi
    # gives a definite answer.
    _model.Params.DualReductions = 0
    _model.optimize()

_STATUS = {
    GRB.OPTIMAL: "optimal",
    GRB.INFEASIBLE: "infeasible",
    GRB.UNBOUNDED: "unbounded",
    GRB.INF_OR_UNBD: "infeasible or unbounded",
}
if _unmet:
    _status = "infeasible"
elif _model.Status == GRB.UNBOUNDED:
    # An improving ray says nothing of feasibility: the model is unbounded only when it has a
    # point, which a solve with a zero objective looks for.
    _model.setObjective(gp.LinExpr())
    _model.optimize()
    if _model.Status == GRB.INFEASIBLE:
        _status = "infeasible"
    elif _model.SolCount > 0:
        _status = "unbounded"
    else:
        _status = "infeasible or unbounded"
elif _model.Status in _STATUS:
    _status = _STATUS[_model.Status]
else:
    _status = "feasible" if _model.SolCount > 0 else "error"
_solved = _status in ("optimal", "feasible")
print("status:", _status)
print("objective:", repr(_model.ObjVal) if _solved else "None")
if _solved:
    for _label, _v, _integer in _columns:
        print(_label, "=", int(round(_v.X)) if _integer else float(_v.X))
)PY";

}  // namespace

std::string gurobipy_program(const Instance& inst, const std::string& header) {
  return "#!/usr/bin/env python3\n" + header + kPrelude + python_common_helpers() +
         python_model_body(inst) + kEpilogue;
}

}  // namespace velda::core
