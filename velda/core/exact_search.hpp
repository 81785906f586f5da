#pragma once
// The answer to a small model decided in exact fractions: a branch and bound over its integer
// columns whose every node is solved by the exact simplex (exact_simplex.hpp). What it decides
// is proved with no tolerance at all, on the model's doubles as the exact numbers they are, so
// no big number beside a small one can make it wrong; it gives up, deciding nothing, once its
// budget of work is spent.
#include <string>
#include <vector>

#include "velda/core/instance.hpp"

namespace velda::core {

struct ExactDecision {
  // "optimal", "infeasible" or "unbounded"; empty where the budget ran out first
  std::string status;
  // For "optimal", a point at the optimum; for "unbounded", a point with whole integers. Each
  // value is the double nearest the exact one.
  std::vector<double> point;
  double optimum = 0;  // for "optimal": the optimum, the double nearest it
};

// Decides `lp` within `work` (as solve_exact counts it) and `nodes` nodes. The search starts
// from `start`, a point (the solver's) that it takes as the best known where it holds exactly,
// so that only nodes that may hold a better one are searched.
ExactDecision exact_decision(const LinearModel& lp, long work, long nodes,
                             const std::vector<double>& start = {});

// The relaxation of `lp` (its integer columns' bounds rounded inwards) decided in fractions
// within `work`, which is counted down: "optimal" with its point and optimum, "infeasible" or
// "unbounded" (no point given); empty where the work ran out. With `any_point`, its objective
// is left out: "optimal" then gives a point of the relaxation, its optimum 0.
ExactDecision exact_relaxation(const LinearModel& lp, long& work, bool any_point = false);

}  // namespace velda::core
