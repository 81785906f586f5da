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


def _var(name, lb, ub, integer):
    v = _model.addVar(
        lb=-GRB.INFINITY if lb == -math.inf else lb,
        ub=GRB.INFINITY if ub == math.inf else ub,
        vtype=GRB.INTEGER if integer else GRB.CONTINUOUS,
        name=name,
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
    label = name if name is not None else ""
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
_model.optimize()

_STATUS = {
    GRB.OPTIMAL: "optimal",
    GRB.INFEASIBLE: "infeasible",
    GRB.UNBOUNDED: "unbounded",
    GRB.INF_OR_UNBD: "infeasible or unbounded",
}
if _unmet:
    _status = "infeasible"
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
