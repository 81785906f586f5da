#pragma once
// One search by CBC and its outcome as CBC states it: how the search is asked (preprocessing,
// integer tolerance, a starting point, a node limit), the point CBC gives, and the search with a
// zero objective that looks for any point.
#include <vector>

#include "velda/core/cbc_load.hpp"
#include "velda/core/cbc_outcome.hpp"
#include "velda/core/model_arithmetic/point_check.hpp"

namespace velda::core {

// How CBC is asked to search.
struct Search {
  bool open_integers = false;                  // without preprocessing, and a node limit
  const std::vector<double>* start = nullptr;  // a point that holds, for the search to begin from
  int max_nodes = 0;                           // a limit on the nodes searched, 0 for none
  bool plain = false;  // without cuts and heuristics, for a search whose bound lost points
};

// A search of a model that a big coefficient still reaches proves nothing (big_coefficient_row),
// and on such a model CBC may branch for minutes; it looks for a point only, up to this many
// nodes, and the model narrowed by that point's objective is searched in full.
constexpr int kUntrustedSearchNodes = 100;

// True where an integer column of `lp` lacks a finite bound: such a model is searched without
// CBC's preprocessing, and a search for any point stops at a node limit.
bool has_open_integer_column(const LinearModel& lp);

// The error of a solve that failed an internal check of the solver on `lp` (guarded_solve).
CbcOutcome past_reach(const LinearModel& lp);

// "it stopped at a failed internal check: the numbers in <row> are past its reach"
std::string reach_text(const std::string& row);

// A point of `lp` as a search with a zero objective gives it, unchecked; empty where none is
// found. `proved_none` is set where that search proves that there is none; `out` receives the
// search's work.
std::vector<double> any_point(const LinearModel& lp, bool& proved_none, CbcOutcome& out);

// One search and its outcome as CBC states it, the point as CBC gives it. An "infeasible or
// unbounded" is decided by decide_infeasible_or_unbounded.
CbcOutcome solve_once(const LinearModel& lp, long nint, const Search& how);

// A search of `lp` with a zero objective that stops at the first point: "unbounded" with that
// point in `out.x` where it finds one (for a model whose relaxation has no finite optimum),
// "infeasible" where it proves there is none, else the status is left and `out.detail` says why.
void decide_infeasible_or_unbounded(const LinearModel& lp, const Search& how, CbcOutcome& out);

// A point of the model that holds, looked for with a zero objective; none where the search
// finds none or its point breaks a row. `out` receives the work, and "infeasible" where the search
// proves that.
std::vector<double> point_that_holds(const LinearModel& lp, const Search& how, CbcOutcome& out);

// `lp` with every column continuous.
LinearModel relaxation_of(const LinearModel& lp);

}  // namespace velda::core
