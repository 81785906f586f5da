#include "velda/core/exact_simplex.hpp"

namespace velda::core {
namespace {

// The program as a dense tableau over three kinds of columns: the model's own, a slack per row
// (its value is the row's, within the row's bounds) and an artificial per row. Row i of the
// tableau says that the sum of t_[i][j] * x_j is zero, with x of basis_[i] at coefficient 1.
// Every column's value is kept as it moves, so no right-hand side is needed.
class Tableau {
 public:
  explicit Tableau(const ExactLp& lp) : n_(lp.ncols()), m_(static_cast<long>(lp.rows.size())) {
    const long columns = n_ + 2 * m_;
    lb_.resize(columns);
    ub_.resize(columns);
    value_.assign(columns, 0);
    basic_.assign(columns, false);
    basis_.assign(m_, 0);
    t_.assign(m_, std::vector<Fraction>(columns, 0));
    for (long j = 0; j < n_; ++j) {
      lb_[j] = lp.col_lb[j];
      ub_[j] = lp.col_ub[j];
      if (lb_[j]) {
        value_[j] = *lb_[j];
      } else if (ub_[j]) {
        value_[j] = *ub_[j];
      }
    }
    for (long r = 0; r < m_; ++r) {
      const ExactRow& row = lp.rows[r];
      const long slack = n_ + r, artificial = n_ + m_ + r;
      lb_[slack] = row.lb;
      ub_[slack] = row.ub;
      Fraction activity = 0;
      for (const auto& [j, a] : row.terms) activity += a * value_[j];
      // Where the row holds at the columns' starting values its slack is basic; else the slack
      // sits at the bound it misses and an artificial carries the difference.
      Fraction at = activity;
      if (row.lb && at < *row.lb) at = *row.lb;
      if (row.ub && at > *row.ub) at = *row.ub;
      value_[slack] = at;
      lb_[artificial] = Fraction(0);
      ub_[artificial] = Fraction(0);
      std::vector<Fraction>& t = t_[r];
      if (at == activity) {
        for (const auto& [j, a] : row.terms) t[j] -= a;
        t[slack] = 1;
        enter_basis(r, slack);
        continue;
      }
      // a.x - slack + sign * artificial = 0, with the artificial at |slack - a.x|
      const int sign = at > activity ? 1 : -1;
      for (const auto& [j, a] : row.terms) t[j] += sign > 0 ? Fraction(a) : Fraction(-a);
      t[slack] = -sign;
      t[artificial] = 1;
      value_[artificial] = sign > 0 ? Fraction(at - activity) : Fraction(activity - at);
      ub_[artificial].reset();
      enter_basis(r, artificial);
      artificials_ = true;
    }
  }

  ExactLpAnswer solve(const std::vector<Fraction>& cost, long& work) {
    ExactLpAnswer answer;
    if (artificials_) {
      // First the artificials' sum down to zero: any point of the program.
      std::vector<Fraction> sum(lb_.size(), 0);
      for (long r = 0; r < m_; ++r)
        if (!ub_[n_ + m_ + r]) sum[n_ + m_ + r] = 1;
      const ExactStatus first = run(sum, work);
      if (first == ExactStatus::out_of_work) return answer;
      for (long r = 0; r < m_; ++r) {
        if (sgn(value_[n_ + m_ + r]) != 0) {
          answer.status = ExactStatus::infeasible;
          return answer;
        }
        ub_[n_ + m_ + r] = Fraction(0);
      }
    }
    if (!cost.empty()) {
      std::vector<Fraction> full(lb_.size(), 0);
      for (long j = 0; j < n_; ++j) full[j] = cost[j];
      answer.status = run(full, work);
      if (answer.status != ExactStatus::optimal) return answer;
    }
    answer.status = ExactStatus::optimal;
    answer.x.assign(value_.begin(), value_.begin() + n_);
    answer.value = 0;
    for (long j = 0; j < n_ && !cost.empty(); ++j) answer.value += cost[j] * answer.x[j];
    return answer;
  }

 private:
  void enter_basis(long row, long column) {
    basis_[row] = column;
    basic_[column] = true;
  }

  bool fixed(long j) const { return lb_[j] && ub_[j] && *lb_[j] == *ub_[j]; }

  // Minimizes `cost` from the current basis: optimal, unbounded or out_of_work.
  ExactStatus run(const std::vector<Fraction>& cost, long& work) {
    const long columns = static_cast<long>(lb_.size());
    d_ = cost;
    for (long i = 0; i < m_; ++i) {
      const Fraction& c = cost[basis_[i]];
      if (sgn(c) == 0) continue;
      for (long j = 0; j < columns; ++j)
        if (sgn(t_[i][j]) != 0) d_[j] -= c * t_[i][j];
    }
    for (;;) {
      // Bland's rule: the first column whose move improves the cost.
      long enter = -1;
      int direction = 0;
      for (long j = 0; j < columns && enter < 0; ++j) {
        if (basic_[j] || fixed(j)) continue;
        const int s = sgn(d_[j]);
        if (s < 0 && (!ub_[j] || value_[j] < *ub_[j])) direction = 1;
        if (s > 0 && (!lb_[j] || value_[j] > *lb_[j])) direction = -1;
        if (direction != 0) enter = j;
      }
      if (enter < 0) return ExactStatus::optimal;
      // How far it may move: to its own other bound, or until a basic column meets a bound; of
      // equal steps, the column first in order leaves.
      std::optional<Fraction> step;
      long leave_row = -1, leave_column = -1;
      if (direction > 0 && ub_[enter]) step = *ub_[enter] - value_[enter];
      if (direction < 0 && lb_[enter]) step = value_[enter] - *lb_[enter];
      if (step) leave_column = enter;
      for (long i = 0; i < m_; ++i) {
        const int s = sgn(t_[i][enter]) * direction;
        if (s == 0) continue;
        const long b = basis_[i];
        // the basic column moves by -direction * t per unit of the step
        std::optional<Fraction> room;
        if (s > 0 && lb_[b]) room = (value_[b] - *lb_[b]) / abs(t_[i][enter]);
        if (s < 0 && ub_[b]) room = (*ub_[b] - value_[b]) / abs(t_[i][enter]);
        if (!room) continue;
        if (!step || *room < *step || (*room == *step && b < leave_column)) {
          step = room;
          leave_row = i;
          leave_column = b;
        }
      }
      if (!step) return ExactStatus::unbounded;
      const Fraction move = direction > 0 ? Fraction(*step) : Fraction(-*step);
      if (sgn(move) != 0) {
        value_[enter] += move;
        for (long i = 0; i < m_; ++i)
          if (sgn(t_[i][enter]) != 0) value_[basis_[i]] -= move * t_[i][enter];
      }
      work -= columns + m_;  // the search for a column to enter, and the values moved
      if (leave_row >= 0) work -= pivot(leave_row, enter);
      if (work < 0) return ExactStatus::out_of_work;
    }
  }

  // Pivots on row `r` and `column`; returns the work it took: each entry it updated, weighed by
  // the size of the fraction it left there, for fractions grow as the pivots go on.
  long pivot(long r, long column) {
    const long columns = static_cast<long>(lb_.size());
    std::vector<Fraction>& pr = t_[r];
    const Fraction p = pr[column];
    std::vector<long> nonzero;
    for (long j = 0; j < columns; ++j)
      if (sgn(pr[j]) != 0) {
        pr[j] /= p;
        nonzero.push_back(j);
      }
    long work = 0;
    auto eliminate = [&](std::vector<Fraction>& row) {
      if (sgn(row[column]) == 0) return;
      const Fraction f = row[column];
      for (long j : nonzero) {
        row[j] -= f * pr[j];
        work += 1 + static_cast<long>(mpz_size(row[j].get_num_mpz_t()) +
                                      mpz_size(row[j].get_den_mpz_t()));
      }
    };
    for (long i = 0; i < m_; ++i)
      if (i != r) eliminate(t_[i]);
    eliminate(d_);
    basic_[basis_[r]] = false;
    enter_basis(r, column);
    return work;
  }

  long n_, m_;
  bool artificials_ = false;
  std::vector<ExactBound> lb_, ub_;
  std::vector<Fraction> value_, d_;
  std::vector<bool> basic_;
  std::vector<long> basis_;
  std::vector<std::vector<Fraction>> t_;
};

}  // namespace

ExactLpAnswer solve_exact(const ExactLp& lp, long& work) {
  work -= static_cast<long>(lp.rows.size()) * (lp.ncols() + 2 * static_cast<long>(lp.rows.size()));
  if (work < 0) return {};
  Tableau tableau(lp);
  return tableau.solve(lp.cost, work);
}

}  // namespace velda::core
