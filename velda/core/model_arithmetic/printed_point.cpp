// A solver's point as the result prints it (see printed_point.hpp).
#include "velda/core/model_arithmetic/printed_point.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "velda/core/model_arithmetic/point_check.hpp"
#include "velda/core/model_arithmetic/row_slacks.hpp"

namespace velda::core {

namespace {

// Tidying may move the objective by no more than its own rounding: a few units in the last place.
constexpr double kObjectiveRounding = 4 * std::numeric_limits<double>::epsilon();

}  // namespace

// Integer values are whole. A continuous value is tidied to a whole number near it
// only where the point still holds then (5e-16 stays 5e-16 where a row needs 1e16 times it to
// reach 5) and the objective stays that of the solver's values (5000000.003 at a cost of 2.5
// stays, beside a constant that leaves an optimum of 0.0075).
PointBreach check_printed_point(const LinearModel& lp, std::vector<double>& x,
                                double& objective_out) {
  settle_slacks(lp, x);  // a slack that left its row in the model searched
  std::vector<double> solver(x.size());
  bool near_whole = false;  // some continuous value would be tidied
  for (long j = 0; j < lp.ncols; ++j) {
    const double printed = printed_value(lp, j, x[j]);
    solver[j] = lp.is_int[j] ? printed : x[j] + 0.0;  // + 0.0 prints -0.0 as 0.0
    near_whole = near_whole || printed != solver[j];
  }
  const double objective = objective_at(lp, solver);
  std::vector<double> tidied;
  bool tidy = false;
  if (near_whole) {
    const double moves = kObjectiveRounding * std::max(1.0, std::fabs(objective));
    tidied.resize(solver.size());
    for (long j = 0; j < lp.ncols; ++j) {
      const double printed = printed_value(lp, j, x[j]);
      tidied[j] = std::fabs(lp.obj[j] * (printed - solver[j])) > moves ? solver[j] : printed;
    }
    tidy = tidied != solver && std::fabs(objective_at(lp, tidied) - objective) <= moves;
  }
  PointBreach breach = first_breach(lp, tidy ? tidied : solver);
  // The tidied point is printed unless only the solver's values hold.
  const bool tidied_printed = tidy && (!breach.found() || first_breach(lp, solver).found());
  if (tidy && !tidied_printed) breach = PointBreach{};
  x.swap(tidied_printed ? tidied : solver);
  objective_out = tidied_printed ? objective_at(lp, x) : objective;
  return breach;
}

}  // namespace velda::core
