#pragma once
// What a solve by CBC answers: a status, a point and its objective, the bound proved and the work
// done. The product that the search hands to the certificate, and the certificate to the caller.
#include <string>
#include <vector>

#include "velda/core/model_arithmetic/point_check.hpp"

namespace velda::core {

struct CbcOutcome {
  std::string status;  // optimal, feasible, infeasible, unbounded, infeasible or unbounded, error
  bool has_solution = false;
  std::vector<double> x;
  double objective = 0;
  double best_bound = 0;
  long nodes = 0;
  long iterations = 0;
  std::string detail;  // why a run ended without a proven result
  PointBreach breach;  // for an error: what the solver's point breaks
  // For a "feasible" without a proved bound: the row whose big coefficient still reached the
  // search (-1 for none). For the error of the solver's limit of 1e20: the column that reached
  // it (-1 where none is known).
  long big_row = -1;
  long limit_col = -1;
  // For a "feasible" without a proved bound: the row of integer columns whose coefficients lie
  // so far apart that the search's cuts from it prove nothing, where a search without cuts
  // proved no bound either (-1 for none).
  long cut_row = -1;
  // For a "feasible" without a proved bound: the row whose numbers lie so far apart, in the
  // units CBC was given, that its tolerances put the bound in doubt, where the certificate's own
  // search proved no bound either (-1 for none).
  long wide_row = -1;
  // For the error of a solve that failed an internal check of the solver: the row whose numbers
  // lie furthest apart, past the solver's reach.
  long reach_row = -1;
  // For a "feasible" without a proved bound: what the search that proves bounds answered though
  // the point holds ("infeasible", or "error" where it ended without an answer that holds), and
  // whether the certificate's own search ran after it and stopped before proving a bound.
  std::string overturned;
  bool own_search_stopped = false;
  // For a linear program solved by CLP alone: the multipliers of its rows, which the
  // certificate's dual bound takes before it solves the model again.
  std::vector<double> y;
};

// Why a "feasible" has no bound where the solver's bound fell short of a point that holds.
inline constexpr char kLostPoints[] =
    "the solver's bound on the objective fell short of a point that holds, so its search lost "
    "points";

}  // namespace velda::core
