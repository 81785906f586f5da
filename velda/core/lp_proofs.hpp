#pragma once
// Proofs about a linear program that the certificate checks itself: CLP solves the relaxation,
// and the bound its multipliers give, or the emptiness its ray shows, is recomputed here in
// 113-bit sums, where the product of two doubles is exact. A bound so recomputed holds for the
// multipliers given, whatever CLP's tolerances made of them.
#include <optional>
#include <vector>

#include "velda/core/instance.hpp"

namespace velda::core {

// CLP's answer to the relaxation of `lp`: its status (Clp_status: 0 optimal, 1 primal
// infeasible, 2 dual infeasible, else none), its point and the multipliers of `lp`'s rows, or
// for an infeasible one the ray that proves it.
struct LpAnswer {
  int status = 4;
  std::vector<double> x, y;
  long iterations = 0;
};

// Solves the relaxation of `lp` with CLP, with a zero objective where `zero` is set, with the
// primal simplex where `plain` is set; inside a guarded solve, so that a failed check of CLP's
// gives no answer rather than the end of the process.
LpAnswer clp_answer(const LinearModel& lp, bool zero, bool plain);

// The objective of `lp` as minimized: its own, negated where it is maximized.
std::vector<double> minimized(const LinearModel& lp);

// The best bound that the multipliers `y` of `lp`'s rows, or their negation, give on the
// objective of the relaxation of `lp` as the model states it (maximized or minimized); none
// where a reduced cost on a column without a bound on its side is more than rounding.
std::optional<double> dual_bound(const LinearModel& lp, const std::vector<double>& y);

// True where the relaxation of `lp` is proved to have no point by a ray of CLP's whose bound,
// recomputed here, shows it.
bool relaxation_infeasible(const LinearModel& lp, long& iterations);

// `lp` with the terms of its fixed columns (equal bounds) moved into the rows' bounds.
LinearModel fixed_terms_moved(const LinearModel& lp);

}  // namespace velda::core
