#include "integer_reference.hpp"

#include <gmpxx.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace core_test {
namespace {

using Whole = __int128;

constexpr double kLargestWhole = 4611686018427387904.0;  // 2^62
constexpr long kWidestRange = 1L << 20;

bool whole(double v) {
  return std::isfinite(v) && v == std::floor(v) && std::fabs(v) < kLargestWhole;
}

std::string whole_text(Whole v) {
  if (v == 0) return "0";
  const bool negative = v < 0;
  std::string digits;
  for (; v != 0; v /= 10) digits += static_cast<char>('0' + (negative ? -(v % 10) : v % 10));
  if (negative) digits += '-';
  return {digits.rbegin(), digits.rend()};
}

// One row as the search holds it: dense whole coefficients, and which of its bounds it has.
struct Row {
  std::vector<Whole> a;
  Whole lb = 0, ub = 0;
  bool has_lb = false, has_ub = false;
  // suffix sums from column k on: the least and the most the columns left can add
  std::vector<Whole> least, most;
  // the columns that can lower (or raise) the row from where the objective puts them, cheapest
  // first per unit of the row
  std::vector<int> lowering, raising;
};

class Search {
 public:
  Search(const SmallModel& m, const std::vector<std::pair<long, long>>& range)
      : n_(static_cast<int>(m.cols.size())),
        sign_(m.maximize ? -1 : 1),
        lo_(n_),
        hi_(n_),
        c_(n_),
        x_(n_),
        best_x_(n_) {
    // the search sets the columns of the largest costs first, where the bounds cut most
    order_.resize(n_);
    for (int j = 0; j < n_; ++j) order_[j] = j;
    std::stable_sort(order_.begin(), order_.end(), [&](int i, int j) {
      return std::fabs(m.obj[i]) * (range[i].second - range[i].first) >
             std::fabs(m.obj[j]) * (range[j].second - range[j].first);
    });
    std::vector<int> depth(n_);
    for (int k = 0; k < n_; ++k) {
      const int j = order_[k];
      depth[j] = k;
      lo_[k] = range[j].first;
      hi_[k] = range[j].second;
      c_[k] = static_cast<Whole>(m.maximize ? -m.obj[j] : m.obj[j]);
    }
    // the objective's least from column k on
    obj_least_.assign(n_ + 1, 0);
    for (int j = n_ - 1; j >= 0; --j)
      obj_least_[j] = obj_least_[j + 1] + std::min(c_[j] * lo_[j], c_[j] * hi_[j]);
    for (const SmallRow& r : m.rows) {
      Row row;
      row.a.assign(n_, 0);
      for (const SmallTerm& t : r.terms) row.a[depth[t.col]] += static_cast<Whole>(t.coef);
      row.has_lb = std::isfinite(r.lb);
      row.has_ub = std::isfinite(r.ub);
      if (row.has_lb) row.lb = static_cast<Whole>(r.lb);
      if (row.has_ub) row.ub = static_cast<Whole>(r.ub);
      row.least.assign(n_ + 1, 0);
      row.most.assign(n_ + 1, 0);
      for (int j = n_ - 1; j >= 0; --j) {
        const Whole p = row.a[j] * lo_[j], q = row.a[j] * hi_[j];
        row.least[j] = row.least[j + 1] + std::min(p, q);
        row.most[j] = row.most[j + 1] + std::max(p, q);
      }
      for (int j = 0; j < n_; ++j) {
        if (row.a[j] == 0 || lo_[j] == hi_[j]) continue;
        // from its cheapest end, a column moves the row down where it rises with a < 0, or
        // falls with a > 0
        const bool rises = c_[j] >= 0;
        ((row.a[j] > 0) == rises ? row.raising : row.lowering).push_back(j);
      }
      auto by_rate = [&](int i, int j) { return rate(row, i) < rate(row, j); };
      std::sort(row.lowering.begin(), row.lowering.end(), by_rate);
      std::sort(row.raising.begin(), row.raising.end(), by_rate);
      rows_.push_back(std::move(row));
    }
    activity_.assign(rows_.size(), 0);
  }

  ExactAnswer run() {
    dive(0, 0);
    ExactAnswer answer;
    if (!found_) {
      answer.status = "infeasible";
      return answer;
    }
    answer.status = "optimal";
    const Whole optimum = best_ * sign_;
    answer.optimum_text = whole_text(optimum);
    answer.optimum = mpq_class(answer.optimum_text).get_d();
    answer.point.assign(n_, 0);
    for (int k = 0; k < n_; ++k) answer.point[order_[k]] = static_cast<double>(best_x_[k]);
    return answer;
  }

 private:
  double rate(const Row& row, int j) const {
    return std::fabs(static_cast<double>(c_[j])) / std::fabs(static_cast<double>(row.a[j]));
  }

  // The least objective of the columns from k on under row `row` alone with the columns free
  // between their bounds, in long doubles: each column at its cheapest end, then the cheapest
  // moves per unit of the row until the row's bounds are met. Nothing where those moves
  // cannot meet them (the exact test of the row settles that).
  std::optional<long double> row_bound(size_t r, int k) const {
    const Row& row = rows_[r];
    long double at = static_cast<long double>(activity_[r]);
    for (int j = k; j < n_; ++j)
      at += static_cast<long double>(row.a[j]) *
            static_cast<long double>(c_[j] >= 0 ? lo_[j] : hi_[j]);
    long double need = 0;
    const std::vector<int>* movers = nullptr;
    if (row.has_ub && at > static_cast<long double>(row.ub)) {
      need = at - static_cast<long double>(row.ub);
      movers = &row.lowering;
    } else if (row.has_lb && at < static_cast<long double>(row.lb)) {
      need = static_cast<long double>(row.lb) - at;
      movers = &row.raising;
    } else {
      return static_cast<long double>(obj_least_[k]);
    }
    long double extra = 0;
    for (int j : *movers) {
      if (j < k) continue;
      const long double a = std::fabs(static_cast<long double>(row.a[j]));
      const long double reach = a * static_cast<long double>(hi_[j] - lo_[j]);
      const long double part = std::min(reach, need);
      extra += part / a * std::fabs(static_cast<long double>(c_[j]));
      need -= part;
      if (need <= 0) return static_cast<long double>(obj_least_[k]) + extra;
    }
    return std::nullopt;
  }

  // Whether some row can no longer hold with the columns from k on still free.
  bool some_row_breaks(int k) const {
    for (size_t r = 0; r < rows_.size(); ++r) {
      const Row& row = rows_[r];
      if (row.has_ub && activity_[r] + row.least[k] > row.ub) return true;
      if (row.has_lb && activity_[r] + row.most[k] < row.lb) return true;
    }
    return false;
  }

  // Whether no point below the columns set so far can better the best found. The objective is
  // whole, so a better point is 1 below the best at least; the bound in long doubles is given
  // a room far past its rounding.
  bool cannot_better(int k, Whole objective) const {
    if (!found_) return false;
    const long double target = static_cast<long double>(best_ - objective - 1);
    long double bound = static_cast<long double>(obj_least_[k]);
    for (size_t r = 0; r < rows_.size(); ++r)
      if (const auto b = row_bound(r, k)) bound = std::max(bound, *b);
    const long double room = 1e-9L * (std::fabs(bound) + std::fabs(target) + 1);
    return bound > target + room;
  }

  void dive(int k, Whole objective) {
    if (some_row_breaks(k) || cannot_better(k, objective)) return;
    if (k == n_) {
      found_ = true;
      best_ = objective;
      best_x_ = x_;
      return;
    }
    // the cheaper end first, so a good point is found early
    const bool upward = c_[k] >= 0;
    for (long step = 0; step <= hi_[k] - lo_[k]; ++step) {
      const long v = upward ? lo_[k] + step : hi_[k] - step;
      x_[k] = v;
      for (size_t r = 0; r < rows_.size(); ++r) activity_[r] += rows_[r].a[k] * v;
      dive(k + 1, objective + c_[k] * v);
      for (size_t r = 0; r < rows_.size(); ++r) activity_[r] -= rows_[r].a[k] * v;
    }
  }

 private:
  int n_;
  int sign_;                // the search minimises: -1 where the model maximises
  std::vector<int> order_;  // the model's column set at each depth; what follows is by depth
  std::vector<long> lo_, hi_;
  std::vector<Whole> c_;
  std::vector<Whole> obj_least_;
  std::vector<Row> rows_;
  std::vector<Whole> activity_;
  std::vector<long> x_, best_x_;
  Whole best_ = 0;
  bool found_ = false;
};

}  // namespace

std::optional<ExactAnswer> whole_number_answer(const SmallModel& m,
                                               const std::vector<std::pair<long, long>>& range) {
  for (size_t j = 0; j < m.cols.size(); ++j) {
    if (!m.cols[j].integer || !whole(m.obj[j])) return std::nullopt;
    if (range[j].first > range[j].second) return std::nullopt;  // the enumeration says so
    if (std::labs(range[j].first) > kWidestRange || std::labs(range[j].second) > kWidestRange)
      return std::nullopt;
  }
  for (const SmallRow& r : m.rows) {
    for (const SmallTerm& t : r.terms)
      if (!whole(t.coef)) return std::nullopt;
    if ((std::isfinite(r.lb) && !whole(r.lb)) || (std::isfinite(r.ub) && !whole(r.ub)))
      return std::nullopt;
  }
  return Search(m, range).run();
}

}  // namespace core_test
