#include "velda/core/exact_search.hpp"

#include <cmath>
#include <limits>

#include "velda/core/exact_simplex.hpp"

namespace velda::core {
namespace {

// The double nearest `q` (GMP's own conversion cuts towards zero).
double nearest_double(const Fraction& q) {
  const double cut = q.get_d();
  if (!std::isfinite(cut) || Fraction(cut) == q) return cut;
  const double other =
      std::nextafter(cut, q > Fraction(cut) ? std::numeric_limits<double>::infinity()
                                            : -std::numeric_limits<double>::infinity());
  if (!std::isfinite(other)) return cut;
  return abs(q - Fraction(other)) < abs(q - Fraction(cut)) ? other : cut;
}

ExactBound bound_of(double b) {
  if (!std::isfinite(b)) return std::nullopt;
  return Fraction(b);
}

// `lp` in fractions, its objective as minimized, its integer columns' bounds rounded inwards.
ExactLp exact_model(const LinearModel& lp) {
  ExactLp e;
  for (long j = 0; j < lp.ncols; ++j) {
    e.col_lb.push_back(bound_of(lp.col_lb[j]));
    e.col_ub.push_back(bound_of(lp.col_ub[j]));
    if (lp.is_int[j] && e.col_lb[j]) {
      mpz_class whole;
      mpz_cdiv_q(whole.get_mpz_t(), e.col_lb[j]->get_num_mpz_t(), e.col_lb[j]->get_den_mpz_t());
      e.col_lb[j] = Fraction(whole);
    }
    if (lp.is_int[j] && e.col_ub[j]) {
      mpz_class whole;
      mpz_fdiv_q(whole.get_mpz_t(), e.col_ub[j]->get_num_mpz_t(), e.col_ub[j]->get_den_mpz_t());
      e.col_ub[j] = Fraction(whole);
    }
    e.cost.push_back(lp.maximize ? Fraction(-lp.obj[j]) : Fraction(lp.obj[j]));
  }
  for (long r = 0; r < lp.nrows(); ++r) {
    ExactRow row{{}, bound_of(lp.row_lb[r]), bound_of(lp.row_ub[r])};
    for (long k = lp.row_start[r]; k < lp.row_start[r + 1]; ++k)
      row.terms.emplace_back(lp.row_cols[k], Fraction(lp.row_vals[k]));
    e.rows.push_back(std::move(row));
  }
  return e;
}

enum class Outcome { decided, unbounded, gave_up };

// `x` in fractions where it is a point of `model` exactly, its integer columns (of `lp`) whole:
// within every bound and row with no tolerance at all. Empty where it is not.
std::vector<Fraction> exact_point(const LinearModel& lp, const ExactLp& model,
                                  const std::vector<double>& x) {
  if (static_cast<long>(x.size()) != lp.ncols) return {};
  std::vector<Fraction> point;
  for (long j = 0; j < lp.ncols; ++j) {
    if (!std::isfinite(x[j]) || (lp.is_int[j] && x[j] != std::round(x[j]))) return {};
    point.emplace_back(x[j]);
    if ((model.col_lb[j] && point[j] < *model.col_lb[j]) ||
        (model.col_ub[j] && point[j] > *model.col_ub[j]))
      return {};
  }
  for (const ExactRow& row : model.rows) {
    Fraction sum = 0;
    for (const auto& [j, a] : row.terms) sum += a * point[j];
    if ((row.lb && sum < *row.lb) || (row.ub && sum > *row.ub)) return {};
  }
  return point;
}

// A depth-first branch and bound over the integer columns of `model`: with a cost, for the
// least cost; without one, for the first point whose integers are whole. `best` receives the
// point found, if any.
class Search {
 public:
  Search(const LinearModel& lp, ExactLp model, long work, long nodes)
      : lp_(lp), model_(std::move(model)), work_(work), nodes_(nodes) {}

  // With `best` not empty, the search starts from that point, as the best known: only a better
  // one is looked for, and `best_value` is its cost.
  Outcome run(std::vector<Fraction>& best, Fraction& best_value) {
    std::vector<std::pair<std::vector<ExactBound>, std::vector<ExactBound>>> open;
    open.emplace_back(model_.col_lb, model_.col_ub);
    bool found = !best.empty();
    bool searched_one = false;  // a point found by the search itself
    while (!open.empty()) {
      if (--nodes_ < 0) return Outcome::gave_up;
      std::tie(model_.col_lb, model_.col_ub) = std::move(open.back());
      open.pop_back();
      bool empty = false;
      for (long j = 0; j < model_.ncols() && !empty; ++j)
        empty = model_.col_lb[j] && model_.col_ub[j] && *model_.col_lb[j] > *model_.col_ub[j];
      if (empty) continue;
      ExactLpAnswer a = solve_exact(model_, work_);
      if (a.status == ExactStatus::out_of_work) return Outcome::gave_up;
      if (a.status == ExactStatus::infeasible) continue;
      if (a.status == ExactStatus::unbounded)
        return searched_one ? Outcome::gave_up : Outcome::unbounded;
      if (found && a.value >= best_value) continue;
      // the integer column furthest from a whole number
      long col = -1;
      Fraction furthest = 0, below;
      for (long j = 0; j < lp_.ncols; ++j) {
        if (!lp_.is_int[j] || a.x[j].get_den() == 1) continue;
        mpz_class floor;
        mpz_fdiv_q(floor.get_mpz_t(), a.x[j].get_num_mpz_t(), a.x[j].get_den_mpz_t());
        const Fraction part = a.x[j] - floor;
        const Fraction off = part < Fraction(1, 2) ? part : Fraction(1 - part);
        if (off > furthest) {
          furthest = off;
          col = j;
          below = Fraction(floor);
        }
      }
      if (col < 0) {
        best = std::move(a.x);
        best_value = a.value;
        found = searched_one = true;
        if (model_.cost.empty()) return Outcome::decided;
        continue;
      }
      auto down = std::make_pair(model_.col_lb, model_.col_ub);
      auto up = down;
      down.second[col] = below;
      up.first[col] = Fraction(below + 1);
      // the nearer side is searched first
      const bool nearer_up = a.x[col] - below > Fraction(1, 2);
      open.push_back(nearer_up ? std::move(down) : std::move(up));
      open.push_back(nearer_up ? std::move(up) : std::move(down));
    }
    return Outcome::decided;
  }

 private:
  const LinearModel& lp_;
  ExactLp model_;
  long work_, nodes_;
};

std::vector<double> doubles_of(const std::vector<Fraction>& x) {
  std::vector<double> out;
  for (const Fraction& v : x) out.push_back(nearest_double(v));
  return out;
}

}  // namespace

ExactDecision exact_decision(const LinearModel& lp, long work, long nodes,
                             const std::vector<double>& start) {
  ExactDecision d;
  if (!lp.infeasible.empty()) return d;  // a constant row that fails: the model says which
  ExactLp model = exact_model(lp);
  std::vector<Fraction> best = exact_point(lp, model, start);
  Fraction value;
  for (size_t j = 0; j < best.size(); ++j) value += model.cost[j] * best[j];
  Search search(lp, model, work, nodes);
  const Outcome outcome = search.run(best, value);
  if (outcome == Outcome::gave_up) return d;
  if (outcome == Outcome::unbounded) {
    // The relaxation is unbounded, and with rational data so is the model wherever it has a
    // point with whole integers: the search for one decides.
    model.cost.clear();
    best.clear();
    Search any(lp, std::move(model), work, nodes);
    if (any.run(best, value) == Outcome::gave_up) return d;
    d.status = best.empty() ? "infeasible" : "unbounded";
    d.point = doubles_of(best);
    return d;
  }
  if (best.empty()) {
    d.status = "infeasible";
    return d;
  }
  d.status = "optimal";
  d.point = doubles_of(best);
  const Fraction optimum = (lp.maximize ? Fraction(-value) : value) + Fraction(lp.obj_constant);
  d.optimum = nearest_double(optimum);
  return d;
}

ExactDecision exact_relaxation(const LinearModel& lp, long& work, bool any_point) {
  ExactDecision d;
  if (!lp.infeasible.empty() || work <= 0) return d;
  ExactLp model = exact_model(lp);
  if (any_point) model.cost.clear();
  const ExactLpAnswer a = solve_exact(model, work);
  switch (a.status) {
    case ExactStatus::infeasible:
      d.status = "infeasible";
      break;
    case ExactStatus::unbounded:
      d.status = "unbounded";
      break;
    case ExactStatus::optimal: {
      d.status = "optimal";
      d.point = doubles_of(a.x);
      if (any_point) break;
      const Fraction optimum =
          (lp.maximize ? Fraction(-a.value) : a.value) + Fraction(lp.obj_constant);
      d.optimum = nearest_double(optimum);
      break;
    }
    case ExactStatus::out_of_work:
      break;
  }
  return d;
}

}  // namespace velda::core
