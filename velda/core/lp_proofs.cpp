#include "velda/core/lp_proofs.hpp"

#include <coin/Clp_C_Interface.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "velda/core/cbc_load.hpp"
#include "velda/core/guarded_solve.hpp"

namespace velda::core {
namespace {

// Sums in 113 bits, where a product of two doubles is exact.
using Wide = __float128;

Wide wide_abs(Wide v) {
  return v < 0 ? -v : v;
}

// Within this share of the terms that make it up, a ray's bound lies above 0 by rounding only.
constexpr double kRayRounding = 1e-25;

// A reduced cost on a column without a bound on its side is taken as none only within this
// share of the terms that make it up, the rounding of the multipliers and not a solver's
// tolerance (a cost of a billionth of 9e18 would hide a drop of 9e9 for each unit of the
// column), and within kOwnCost of the column's own cost: where the terms cancel (a cap row's
// multiplier against one of 1e16), their rounding is no proof of a zero cost.
constexpr double kNoCost = 1e-13;
constexpr double kOwnCost = 1e-9;

struct ClpDeleter {
  void operator()(Clp_Simplex* m) const { Clp_deleteModel(m); }
};

// A bound on the least of c.x over the points of the relaxation of `lp`, from the multipliers
// `y` of its rows: the least of (c - yA).x over the column bounds plus the least of y.s over the
// row bounds. A multiplier whose bound is infinite is taken as 0; a reduced cost on a column
// with no bound on its side is taken as none where it is within kMeets of the terms that make
// it up, and gives no bound otherwise. `terms` receives the magnitude of the bound's terms.
std::optional<Wide> lagrangian_bound(const LinearModel& lp, const std::vector<double>& c,
                                     std::vector<double> y, Wide& terms, double no_cost = kNoCost) {
  const long nrows = lp.nrows();
  Wide bound = 0;
  terms = 0;
  for (long r = 0; r < nrows; ++r) {
    if ((y[r] > 0 && !std::isfinite(lp.row_lb[r])) || (y[r] < 0 && !std::isfinite(lp.row_ub[r])))
      y[r] = 0;
    if (y[r] == 0) continue;
    const Wide part = static_cast<Wide>(y[r]) * (y[r] > 0 ? lp.row_lb[r] : lp.row_ub[r]);
    bound += part;
    terms += wide_abs(part);
  }
  std::vector<Wide> d(c.begin(), c.end()), size(lp.ncols);
  for (long j = 0; j < lp.ncols; ++j) size[j] = wide_abs(c[j]);
  for (long r = 0; r < nrows; ++r) {
    if (y[r] == 0) continue;
    for (long k = lp.row_start[r]; k < lp.row_start[r + 1]; ++k) {
      const Wide t = static_cast<Wide>(lp.row_vals[k]) * y[r];
      d[lp.row_cols[k]] -= t;
      size[lp.row_cols[k]] += wide_abs(t);
    }
  }
  for (long j = 0; j < lp.ncols; ++j) {
    if (d[j] == 0) continue;
    const double side = d[j] > 0 ? lp.col_lb[j] : lp.col_ub[j];
    if (!std::isfinite(side)) {
      // within rounding of the terms, and a drop of no more than a billionth of the column's
      // own cost (or of 1) for each unit of the column
      const Wide own = std::max<Wide>(1, wide_abs(c[j]));
      if (wide_abs(d[j]) <= no_cost * size[j] && wide_abs(d[j]) <= kOwnCost * own) continue;
      return std::nullopt;
    }
    const Wide part = d[j] * side;
    bound += part;
    terms += wide_abs(part);
  }
  return bound;
}

// lagrangian_bound summed in doubles, with a proven bound on its rounding: `settled` is false
// where a reduced cost on a column without a bound on its side lies too near the share that
// decides it for doubles to tell; else `bound` is the sum (none where that cost is more than
// rounding) and `error` what the rounding of its sums may have moved it by at most.
struct Rounded {
  bool settled = false;
  std::optional<double> bound;
  double error = 0;
};

// The relative rounding of a sum of `n` terms, each a product of two doubles, with a margin.
double gamma(long n) {
  return 1.01 * static_cast<double>(n) * (std::numeric_limits<double>::epsilon() / 2);
}

Rounded rounded_lagrangian_bound(const LinearModel& lp, const std::vector<double>& c,
                                 std::vector<double> y) {
  Rounded out;
  const long nrows = lp.nrows();
  double bound = 0, terms = 0, moved = 0;  // moved: what the rounding of reduced costs may add
  long parts = 0;
  for (long r = 0; r < nrows; ++r) {
    if ((y[r] > 0 && !std::isfinite(lp.row_lb[r])) || (y[r] < 0 && !std::isfinite(lp.row_ub[r])))
      y[r] = 0;
    if (y[r] == 0) continue;
    const double part = y[r] * (y[r] > 0 ? lp.row_lb[r] : lp.row_ub[r]);
    bound += part;
    terms += std::fabs(part);
    ++parts;
  }
  std::vector<double> d(c), size(lp.ncols);
  std::vector<long> count(lp.ncols, 1);
  for (long j = 0; j < lp.ncols; ++j) size[j] = std::fabs(c[j]);
  for (long r = 0; r < nrows; ++r) {
    if (y[r] == 0) continue;
    for (long k = lp.row_start[r]; k < lp.row_start[r + 1]; ++k) {
      const long j = lp.row_cols[k];
      const double t = lp.row_vals[k] * y[r];
      d[j] -= t;
      size[j] += std::fabs(t);
      ++count[j];
    }
  }
  for (long j = 0; j < lp.ncols; ++j) {
    const double err = gamma(count[j] + 1) * size[j];
    if (d[j] == 0 && err == 0) continue;
    const double lo = lp.col_lb[j], hi = lp.col_ub[j];
    const double most = std::fabs(d[j]) + err;  // the exact reduced cost lies within it
    // within these, lagrangian_bound takes a cost on an open side as none
    const double share = kNoCost * size[j] * (1 - gamma(count[j] + 1));
    const double own = kOwnCost * std::max(1.0, std::fabs(c[j]));
    const bool none = most <= share && most <= own;
    const double least = std::fabs(d[j]) - err;
    const bool cost = least > kNoCost * size[j] * (1 + gamma(count[j] + 1)) || least > own * 1.01;
    if (std::fabs(d[j]) > err) {  // the sign is known
      const double side = d[j] > 0 ? lo : hi;
      if (!std::isfinite(side)) {
        if (none) continue;
        if (cost) out.settled = true;
        return out;  // no bound, or undecided
      }
      const double part = d[j] * side;
      bound += part;
      terms += std::fabs(part);
      moved += err * std::fabs(side);
      ++parts;
    } else if (std::isfinite(lo) && std::isfinite(hi)) {
      moved += most * std::max(std::fabs(lo), std::fabs(hi));
    } else if (none) {
      for (double side : {lo, hi})
        if (std::isfinite(side)) moved += most * std::fabs(side);
    } else {
      return out;  // undecided
    }
  }
  out.settled = true;
  out.bound = bound;
  out.error = 1.01 * (gamma(parts + 2) * terms + moved);
  return out;
}

// Where the rounding of a bound summed in doubles stays within this share of its magnitude, a
// tenth of the share within which a bound meets an objective, the sum is the bound.
constexpr double kSettledShare = 1e-10;

// True where `y` (or its negation), CLP's ray, proves the relaxation of `lp` infeasible: with a
// zero objective its bound lies above 0 by more than rounding.
bool ray_proves_infeasible(const LinearModel& lp, const std::vector<double>& y) {
  if (y.empty()) return false;
  const std::vector<double> zero(lp.ncols, 0.0);
  for (double sign : {1.0, -1.0}) {
    std::vector<double> signed_y(y);
    for (double& v : signed_y) v *= sign;
    Wide terms = 0;
    std::optional<Wide> g = lagrangian_bound(lp, zero, signed_y, terms, 1e-15);
    // the bound is exact for the multipliers given, but for the 113-bit rounding of its sums
    if (g && *g > kRayRounding * terms) return true;
  }
  return false;
}

}  // namespace

// Solves the relaxation of `lp` with CLP, with a zero objective where `zero` is set; with the
// primal simplex where `plain` is set. Rows with bounds past CLP's reach are
// scaled by powers of two (row_scale) and their multipliers scaled back.
LpAnswer clp_answer(const LinearModel& lp, bool zero, bool plain) {
  LpAnswer a;
  Columns cols = to_columns(lp);
  const long nrows = lp.nrows();
  std::vector<double> scale(nrows, 1.0), lo = lp.row_lb, hi = lp.row_ub;
  for (long r = 0; r < nrows; ++r) {
    scale[r] = row_scale(lo[r], hi[r]);
    lo[r] *= scale[r];
    hi[r] *= scale[r];
  }
  for (size_t k = 0; k < cols.index.size(); ++k) cols.value[k] *= scale[cols.index[k]];
  std::vector<double> obj = zero ? std::vector<double>(lp.ncols, 0.0) : lp.obj;
  std::unique_ptr<Clp_Simplex, ClpDeleter> m(Clp_newModel());
  Clp_setLogLevel(m.get(), 0);
  Clp_loadProblem(m.get(), static_cast<int>(lp.ncols), static_cast<int>(nrows), cols.start.data(),
                  cols.index.data(), cols.value.data(), lp.col_lb.data(), lp.col_ub.data(),
                  obj.data(), lo.data(), hi.data());
  Clp_setOptimizationDirection(m.get(), lp.maximize ? -1 : 1);
  Clp_Simplex* clp = m.get();
  // CLP's postsolve has faulted on a model with numbers 1e18 apart: that solve gives no answer.
  if (!guarded([clp, plain] { plain ? Clp_initialPrimalSolve(clp) : Clp_initialSolve(clp); })) {
    static_cast<void>(m.release());  // left as the failed check left it
    return a;
  }
  a.status = Clp_status(clp);
  a.iterations = Clp_numberIterations(clp);
  if (a.status == 0) {
    const double* x = Clp_primalColumnSolution(clp);
    const double* y = Clp_dualRowSolution(clp);
    a.x.assign(x, x + lp.ncols);
    a.y.assign(y, y + nrows);
  } else if (a.status == 1) {
    if (double* ray = Clp_infeasibilityRay(clp)) {
      a.y.assign(ray, ray + nrows);
      Clp_freeRay(clp, ray);
    }
  }
  for (long r = 0; r < static_cast<long>(a.y.size()); ++r) a.y[r] *= scale[r];
  return a;
}

// The minimized objective of `lp`: its own, negated where it is maximized.
std::vector<double> minimized(const LinearModel& lp) {
  std::vector<double> c = lp.obj;
  if (lp.maximize)
    for (double& v : c) v = -v;
  return c;
}

// The best bound that `y` or its negation gives on the objective of `lp` as the model states it
// (maximized or minimized), or none.
std::optional<double> dual_bound(const LinearModel& lp, const std::vector<double>& y) {
  if (y.empty()) return std::nullopt;
  const std::vector<double> c = minimized(lp);
  std::optional<Wide> best;
  for (double sign : {1.0, -1.0}) {
    std::vector<double> signed_y(y);
    for (double& v : signed_y) v *= sign;
    // in doubles where their proven rounding settles it, else in 113 bits
    const Rounded r = rounded_lagrangian_bound(lp, c, signed_y);
    std::optional<Wide> g;
    if (r.settled && (!r.bound || r.error <= kSettledShare * std::max(1.0, std::fabs(*r.bound)))) {
      if (r.bound) g = *r.bound;
    } else {
      Wide terms = 0;
      g = lagrangian_bound(lp, c, signed_y, terms);
    }
    if (g && (!best || *g > *best)) best = g;
  }
  if (!best) return std::nullopt;
  const double least = static_cast<double>(*best);
  return (lp.maximize ? -least : least) + lp.obj_constant;
}

// True where the relaxation of `lp` is proved to have no point: a ray of CLP's, with the
// relaxation solved with a zero objective and then by the primal simplex without presolve,
// whose bound, recomputed here, shows it. CLP's word alone is not taken: with numbers 1e18 apart
// both of its solves have called a model without a point that has one.
bool relaxation_infeasible(const LinearModel& lp, long& iterations) {
  for (bool plain : {false, true}) {
    LpAnswer a = clp_answer(lp, true, plain);
    iterations += a.iterations;
    if (a.status != 1) return false;
    if (ray_proves_infeasible(lp, a.y)) return true;
  }
  return false;
}

// `lp` with the terms of its fixed columns (equal bounds) moved into the rows' bounds, summed in
// 113 bits: the same points, and a row of 1e18 * k - 1.5 * b + 0.5 * w >= 1e18 with k and b
// fixed reaches CLP as 0.5 * w >= 1.5, which no tolerance of its own can take as met by w = -4.
LinearModel fixed_terms_moved(const LinearModel& lp) {
  LinearModel m = lp;
  m.row_start.assign(1, 0);
  m.row_cols.clear();
  m.row_vals.clear();
  for (long r = 0; r < lp.nrows(); ++r) {
    Wide fixed = 0;
    for (long k = lp.row_start[r]; k < lp.row_start[r + 1]; ++k) {
      const long j = lp.row_cols[k];
      if (lp.col_lb[j] == lp.col_ub[j]) {
        fixed += static_cast<Wide>(lp.row_vals[k]) * lp.col_lb[j];
      } else {
        m.row_cols.push_back(static_cast<int>(j));
        m.row_vals.push_back(lp.row_vals[k]);
      }
    }
    m.row_start.push_back(static_cast<long>(m.row_vals.size()));
    for (double* b : {&m.row_lb[r], &m.row_ub[r]})
      if (std::isfinite(*b)) *b = static_cast<double>(static_cast<Wide>(*b) - fixed);
  }
  return m;
}

}  // namespace velda::core
