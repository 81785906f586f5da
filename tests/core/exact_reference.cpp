#include "exact_reference.hpp"

#include <gmpxx.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "integer_reference.hpp"

namespace core_test {
namespace {

using Q = mpq_class;

// One constraint of the linear program in the shifted continuous columns: g.u (<= or ==) h.
struct Constraint {
  std::vector<Q> g;
  Q h;
  bool equality = false;
};

enum class LpStatus { optimal, infeasible, unbounded };

// min c.u subject to the constraints and u >= 0, by the two-phase tableau simplex with Bland's
// rule (which cannot cycle). `u` receives an optimal point, `value` its objective.
class Simplex {
 public:
  Simplex(const std::vector<Constraint>& cons, int n) : n_(n) {
    const int m = static_cast<int>(cons.size());
    // columns: u (n), a slack per inequality, an artificial per row that needs one
    int slacks = 0;
    for (const Constraint& c : cons) slacks += !c.equality;
    slack0_ = n;
    art0_ = n + slacks;
    int arts = 0;
    for (const Constraint& c : cons) arts += c.equality || c.h < 0;
    ncols_ = art0_ + arts;
    t_.assign(m, std::vector<Q>(ncols_ + 1));
    basis_.assign(m, -1);
    int s = slack0_, a = art0_;
    for (int i = 0; i < m; ++i) {
      const Constraint& c = cons[i];
      const bool flip = c.h < 0;
      for (int j = 0; j < n; ++j) t_[i][j] = flip ? Q(-c.g[j]) : c.g[j];
      if (!c.equality) {
        t_[i][s] = flip ? -1 : 1;
        if (!flip) basis_[i] = s;
        ++s;
      }
      t_[i][ncols_] = flip ? Q(-c.h) : c.h;
      if (basis_[i] < 0) {
        t_[i][a] = 1;
        basis_[i] = a++;
      }
    }
  }

  LpStatus solve(const std::vector<Q>& c, std::vector<Q>& u, Q& value) {
    // Phase 1: the artificials' sum down to zero.
    std::vector<Q> cost(ncols_, 0);
    for (int j = art0_; j < ncols_; ++j) cost[j] = 1;
    allowed_ = ncols_;
    reduce(cost);
    if (!run()) return LpStatus::unbounded;  // cannot happen: the sum is bounded below
    if (z_[ncols_] != 0) return LpStatus::infeasible;
    // Artificials still basic at zero leave the basis, or their row is redundant.
    for (size_t i = 0; i < t_.size(); ++i) {
      if (basis_[i] < art0_) continue;
      int col = -1;
      for (int j = 0; j < art0_ && col < 0; ++j)
        if (t_[i][j] != 0) col = j;
      if (col >= 0) pivot(static_cast<int>(i), col);
    }
    // Phase 2 without the artificials.
    allowed_ = art0_;
    cost.assign(ncols_, 0);
    for (int j = 0; j < n_; ++j) cost[j] = c[j];
    reduce(cost);
    if (!run()) return LpStatus::unbounded;
    u.assign(n_, 0);
    for (size_t i = 0; i < t_.size(); ++i)
      if (basis_[i] < n_) u[basis_[i]] = t_[i][ncols_];
    value = 0;
    for (int j = 0; j < n_; ++j) value += c[j] * u[j];
    return LpStatus::optimal;
  }

 private:
  // The reduced costs of `cost` for the current basis; the last entry is minus the objective.
  void reduce(const std::vector<Q>& cost) {
    z_.assign(ncols_ + 1, 0);
    for (int j = 0; j < ncols_; ++j) z_[j] = cost[j];
    for (size_t i = 0; i < t_.size(); ++i) {
      const Q cb = cost[basis_[i]];
      if (cb == 0) continue;
      for (int j = 0; j <= ncols_; ++j) z_[j] -= cb * t_[i][j];
    }
  }

  void pivot(int r, int col) {
    const Q p = t_[r][col];
    for (Q& v : t_[r]) v /= p;
    for (size_t i = 0; i < t_.size(); ++i) {
      if (static_cast<int>(i) == r || t_[i][col] == 0) continue;
      const Q f = t_[i][col];
      for (int j = 0; j <= ncols_; ++j)
        if (t_[r][j] != 0) t_[i][j] -= f * t_[r][j];
    }
    if (z_.size() > static_cast<size_t>(col) && z_[col] != 0) {
      const Q f = z_[col];
      for (int j = 0; j <= ncols_; ++j)
        if (t_[r][j] != 0) z_[j] -= f * t_[r][j];
    }
    basis_[r] = col;
  }

  // Pivots until no reduced cost is negative (true) or a column improves without limit (false).
  bool run() {
    for (;;) {
      int col = -1;
      for (int j = 0; j < allowed_ && col < 0; ++j)
        if (z_[j] < 0) col = j;
      if (col < 0) return true;
      int row = -1;
      Q best;
      for (size_t i = 0; i < t_.size(); ++i) {
        if (t_[i][col] <= 0) continue;
        Q ratio = t_[i][ncols_] / t_[i][col];
        if (row < 0 || ratio < best || (ratio == best && basis_[i] < basis_[row])) {
          row = static_cast<int>(i);
          best = ratio;
        }
      }
      if (row < 0) return false;
      pivot(row, col);
    }
  }

  int n_, slack0_ = 0, art0_ = 0, ncols_ = 0, allowed_ = 0;
  std::vector<std::vector<Q>> t_;
  std::vector<int> basis_;
  std::vector<Q> z_;
};

// The finite range of integer column `j`: its bounds narrowed by the rows over it alone.
std::pair<long, long> integer_range(const SmallModel& m, int j) {
  double lo = m.cols[j].lb, hi = m.cols[j].ub;
  for (const SmallRow& r : m.rows) {
    if (r.terms.size() != 1 || r.terms[0].col != j) continue;
    const double a = r.terms[0].coef;
    // a*x within [lb, ub]; divided in doubles then rounded inwards with a whole step of margin,
    // and the rows themselves decide each value tried
    const double p = r.lb / a, q = r.ub / a;
    const double from = a > 0 ? p : q, to = a > 0 ? q : p;
    if (std::isfinite(from)) lo = std::max(lo, std::floor(from) - 1);
    if (std::isfinite(to)) hi = std::min(hi, std::ceil(to) + 1);
  }
  if (!std::isfinite(lo) || !std::isfinite(hi))
    throw std::invalid_argument("integer column " + m.cols[j].name + " has no finite range");
  return {static_cast<long>(std::ceil(lo)), static_cast<long>(std::floor(hi))};
}

// The continuous part of `m` with its integers at `fixed`, solved exactly. `y` receives the
// continuous columns' values at an optimum, `value` the whole objective there.
LpStatus solve_continuous(const SmallModel& m, const std::vector<Q>& fixed,
                          const std::vector<int>& cont, std::vector<Q>& y, Q& value, bool loose) {
  // A bound loosened by the point check's room: a millionth of the largest of 1 and what the
  // continuous terms must meet once the integers' terms are moved to its side.
  const Q millionth(1, 1000000);
  auto room = [&](const Q& b) { return loose ? Q(millionth * std::max(Q(1), Q(abs(b)))) : Q(0); };
  // Each continuous column as u >= 0: y = lb + u, y = ub - u, or y = u1 - u2 when free.
  struct Shift {
    int first;  // the u column
    int sign;   // y = base + sign * u (+ the second column negated, when free)
    Q base;
    bool free = false;
  };
  const int nc = static_cast<int>(cont.size());
  std::vector<Shift> shift(nc);
  int n = 0;
  for (int k = 0; k < nc; ++k) {
    const SmallColumn& c = m.cols[cont[k]];
    shift[k].first = n;
    if (std::isfinite(c.lb)) {
      shift[k].sign = 1;
      shift[k].base = Q(c.lb) - room(Q(c.lb));
      n += 1;
    } else if (std::isfinite(c.ub)) {
      shift[k].sign = -1;
      shift[k].base = Q(c.ub) + room(Q(c.ub));
      n += 1;
    } else {
      shift[k].sign = 1;
      shift[k].base = 0;
      shift[k].free = true;
      n += 2;
    }
  }
  std::vector<int> place(m.cols.size(), -1);
  for (int k = 0; k < nc; ++k) place[cont[k]] = k;
  std::vector<Constraint> cons;
  // a.y <= h (or ==) in terms of u
  auto add = [&](const std::vector<Q>& a, const Q& h, bool equality) {
    Constraint c;
    c.g.assign(n, 0);
    c.h = h;
    c.equality = equality;
    for (int k = 0; k < nc; ++k) {
      if (a[k] == 0) continue;
      c.h -= a[k] * shift[k].base;
      c.g[shift[k].first] += a[k] * shift[k].sign;
      if (shift[k].free) c.g[shift[k].first + 1] -= a[k];
    }
    cons.push_back(std::move(c));
  };
  for (int k = 0; k < nc; ++k) {
    const SmallColumn& c = m.cols[cont[k]];
    if (std::isfinite(c.lb) && std::isfinite(c.ub)) {
      std::vector<Q> a(nc, 0);
      a[k] = 1;
      add(a, Q(c.ub) + room(Q(c.ub)), false);
    }
  }
  for (const SmallRow& r : m.rows) {
    std::vector<Q> a(nc, 0);
    Q fixed_part = 0;
    bool continuous = false;
    for (const SmallTerm& t : r.terms) {
      if (place[t.col] >= 0) {
        a[place[t.col]] += Q(t.coef);
        continuous = true;
      } else {
        fixed_part += Q(t.coef) * fixed[t.col];
      }
    }
    const Q hi = std::isfinite(r.ub) ? Q(Q(r.ub) - fixed_part) : Q(0);
    const Q lo = std::isfinite(r.lb) ? Q(Q(r.lb) - fixed_part) : Q(0);
    if (!continuous) {
      if ((std::isfinite(r.lb) && 0 < lo - room(lo)) || (std::isfinite(r.ub) && 0 > hi + room(hi)))
        return LpStatus::infeasible;
      continue;
    }
    if (!loose && std::isfinite(r.lb) && r.lb == r.ub) {
      add(a, hi, true);
      continue;
    }
    if (std::isfinite(r.ub)) add(a, hi + room(hi), false);
    if (std::isfinite(r.lb)) {
      std::vector<Q> neg(a);
      for (Q& v : neg) v = -v;
      add(neg, room(lo) - lo, false);
    }
  }
  // minimized: c.y as c.(base + sign u)
  std::vector<Q> cost(n, 0);
  Q constant = 0;
  for (size_t j = 0; j < m.cols.size(); ++j)
    if (place[j] < 0) constant += Q(m.obj[j]) * fixed[j];
  for (int k = 0; k < nc; ++k) {
    Q c(m.obj[cont[k]]);
    if (m.maximize) c = -c;
    cost[shift[k].first] = c * shift[k].sign;
    if (shift[k].free) cost[shift[k].first + 1] = -c;
    constant += Q(m.obj[cont[k]]) * shift[k].base;
  }
  std::vector<Q> u;
  Q least;
  Simplex simplex(cons, n);
  const LpStatus status = simplex.solve(cost, u, least);
  if (status != LpStatus::optimal) return status;
  y.assign(nc, 0);
  value = constant;
  for (int k = 0; k < nc; ++k) {
    Q step = u[shift[k].first] * shift[k].sign;
    if (shift[k].free) step -= u[shift[k].first + 1];
    y[k] = shift[k].base + step;
    value += Q(m.obj[cont[k]]) * step;
  }
  return LpStatus::optimal;
}

}  // namespace

ExactAnswer exact_answer(const SmallModel& m, bool loose) {
  std::vector<int> ints, cont;
  std::vector<std::pair<long, long>> range;
  for (size_t j = 0; j < m.cols.size(); ++j) {
    if (m.cols[j].integer) {
      ints.push_back(static_cast<int>(j));
      range.push_back(integer_range(m, static_cast<int>(j)));
    } else {
      cont.push_back(static_cast<int>(j));
    }
  }
  ExactAnswer answer;
  answer.status = "infeasible";
  for (const auto& [lo, hi] : range)
    if (lo > hi) return answer;
  if (auto whole = whole_number_answer(m, range)) return *whole;
  std::vector<long> at(ints.size());
  for (size_t i = 0; i < ints.size(); ++i) at[i] = range[i].first;
  std::vector<Q> fixed(m.cols.size(), 0);
  Q best;
  bool found = false;
  for (;;) {
    for (size_t i = 0; i < ints.size(); ++i) fixed[ints[i]] = Q(at[i]);
    std::vector<Q> y;
    Q value;
    const LpStatus status = solve_continuous(m, fixed, cont, y, value, loose);
    if (status == LpStatus::unbounded) {
      answer = ExactAnswer{};
      answer.status = "unbounded";
      return answer;
    }
    if (status == LpStatus::optimal && (!found || (m.maximize ? value > best : value < best))) {
      found = true;
      best = value;
      answer.point.assign(m.cols.size(), 0);
      for (size_t i = 0; i < ints.size(); ++i) answer.point[ints[i]] = static_cast<double>(at[i]);
      for (size_t k = 0; k < cont.size(); ++k) answer.point[cont[k]] = y[k].get_d();
    }
    size_t i = 0;
    while (i < ints.size() && at[i] == range[i].second) at[i] = range[i].first, ++i;
    if (i == ints.size()) break;
    ++at[i];
  }
  if (!found) return answer;
  answer.status = "optimal";
  answer.optimum_text = best.get_str();
  // nearest double: get_d truncates, so the neighbours are compared exactly
  double d = best.get_d();
  for (double next : {std::nextafter(d, -kNoBound), std::nextafter(d, kNoBound)})
    if (abs(Q(next) - best) < abs(Q(d) - best)) d = next;
  answer.optimum = d;
  return answer;
}

PointFit point_fit(const SmallModel& m, const std::vector<double>& x, std::string* what) {
  PointFit fit = PointFit::holds;
  auto miss = [&](PointFit f, const std::string& name) {
    if (f > fit) {
      fit = f;
      if (what) *what = name;
    }
  };
  const Q tolerance(1, 1000000);
  auto judge = [&](const Q& value, double lb, double ub, const Q& largest,
                   const std::string& name) {
    for (int side = 0; side < 2; ++side) {
      const double bound = side ? ub : lb;
      if (!std::isfinite(bound)) continue;
      const Q b(bound);
      const Q missed = side ? Q(value - b) : Q(b - value);
      if (missed <= 0) continue;
      const Q room = tolerance * std::max({Q(1), Q(abs(b)), largest});
      miss(missed <= room ? PointFit::within_tolerance : PointFit::breaks, name);
    }
  };
  for (size_t j = 0; j < m.cols.size(); ++j) {
    if (!std::isfinite(x[j]) || (m.cols[j].integer && x[j] != std::floor(x[j]))) {
      miss(PointFit::breaks, "the value of " + m.cols[j].name);
      continue;
    }
    judge(Q(x[j]), m.cols[j].lb, m.cols[j].ub, Q(0), "the bounds of " + m.cols[j].name);
  }
  for (const SmallRow& r : m.rows) {
    Q value = 0, largest = 0;
    bool finite = true;
    for (const SmallTerm& t : r.terms) {
      if (!std::isfinite(x[t.col])) {
        finite = false;
        break;
      }
      const Q term = Q(t.coef) * Q(x[t.col]);
      value += term;
      largest = std::max(largest, Q(abs(term)));
    }
    if (finite) judge(value, r.lb, r.ub, largest, r.name);
  }
  return fit;
}

double exact_objective(const SmallModel& m, const std::vector<double>& x) {
  Q value = 0;
  for (size_t j = 0; j < m.cols.size(); ++j)
    if (m.obj[j] != 0) value += Q(m.obj[j]) * Q(x[j]);
  double d = value.get_d();
  for (double next : {std::nextafter(d, -kNoBound), std::nextafter(d, kNoBound)})
    if (abs(Q(next) - value) < abs(Q(d) - value)) d = next;
  return d;
}

}  // namespace core_test
