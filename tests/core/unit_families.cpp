#include "unit_families.hpp"

#include <cmath>
#include <string>

#include "seeded_draw.hpp"

namespace core_test {
namespace {

// A whole amount with every digit drawn, from 10^lo up to below 10^(hi + 1): bytes, cents or
// nanoseconds as a plan holds them. Below 2^53, so the double holds it exactly.
double amount(Draw& d, int lo, int hi) {
  const int e = d.between(lo, hi);
  const std::uint64_t from = static_cast<std::uint64_t>(std::pow(10.0, e));
  return static_cast<double>(from + d.next() % (9 * from));
}

// A share of `total`, whole: a capacity, a budget or a demand.
double share(Draw& d, double total, const std::vector<double>& fractions) {
  return std::floor(total * d.pick(fractions));
}

int add_column(SmallModel& m, const std::string& name, double lb, double ub, double cost) {
  m.cols.push_back({name, true, lb, ub});
  m.obj.push_back(cost);
  return static_cast<int>(m.cols.size()) - 1;
}

// Data sets of 1e9 to 1e15 bytes placed on racks of a share of their total. Minimised: every
// data set placed once, at the cost of its move and of the racks opened. Maximised: each placed
// at most once, for its value on the rack less the cost of opening it.
SmallModel racks(Draw& d) {
  SmallModel m;
  m.maximize = d.chance(30);
  const int sets = d.between(3, 7), racks = d.between(2, 4);
  std::vector<double> size(sets);
  double total = 0;
  for (double& s : size) total += s = amount(d, 9, 14);
  std::vector<std::vector<int>> place(sets, std::vector<int>(racks));
  for (int i = 0; i < sets; ++i)
    for (int r = 0; r < racks; ++r) {
      const double cost = m.maximize ? d.between(100, 3000) : d.between(0, 300);
      place[i][r] =
          add_column(m, "place" + std::to_string(i) + "_" + std::to_string(r), 0, 1, cost);
    }
  std::vector<int> open(racks);
  for (int r = 0; r < racks; ++r) {
    const double cost = m.maximize ? -d.between(500, 4000) : d.between(1000, 6000);
    open[r] = add_column(m, "open" + std::to_string(r), 0, 1, cost);
  }
  for (int i = 0; i < sets; ++i) {
    SmallRow once{"once" + std::to_string(i), {}, m.maximize ? -kNoBound : 1, 1};
    for (int r = 0; r < racks; ++r) once.terms.push_back({place[i][r], 1});
    m.rows.push_back(once);
  }
  for (int r = 0; r < racks; ++r) {
    SmallRow fit{"fit" + std::to_string(r), {}, -kNoBound, 0};
    for (int i = 0; i < sets; ++i) fit.terms.push_back({place[i][r], size[i]});
    fit.terms.push_back({open[r], -share(d, total, {0.35, 0.5, 0.75, 1.0, 1.5})});
    m.rows.push_back(fit);
  }
  return m;
}

// Whole quantities 0..10 of 6-14 items, each priced in cents (1e9 to 1e12) in 1-4 budgets;
// some items capped by a row of their own. Maximised.
SmallModel knapsacks(Draw& d) {
  SmallModel m;
  m.maximize = true;
  const int items = d.between(6, 14), budgets = d.between(1, 4);
  for (int i = 0; i < items; ++i)
    add_column(m, "qty" + std::to_string(i), 0, 10, d.between(100, 100000));
  for (int k = 0; k < budgets; ++k) {
    SmallRow spend{"spend" + std::to_string(k), {}, -kNoBound, 0};
    double total = 0;
    for (int i = 0; i < items; ++i) {
      if (!d.chance(80)) continue;
      const double price = amount(d, 9, 11);
      spend.terms.push_back({i, price});
      total += 10 * price;
    }
    if (spend.terms.empty()) continue;
    spend.ub = share(d, total, {0.05, 0.1, 0.2, 0.3, 0.5});
    m.rows.push_back(spend);
  }
  for (int i = 0; i < items; ++i)
    if (d.chance(30))
      m.rows.push_back({"most" + std::to_string(i), {{i, 1}}, -kNoBound, 1.0 * d.between(1, 9)});
  return m;
}

// Whole counts of 4-9 shifts (0..5 of each, or one at most) covering 2-5 demands of work in
// nanoseconds, each demand met by two shifts at least, each shift giving 1e9 to 1e14 of some; a
// demand past what all shifts give makes the model infeasible now and then. Minimised.
SmallModel covering(Draw& d) {
  SmallModel m;
  const int shifts = d.between(4, 12), demands = d.between(2, 5);
  for (int j = 0; j < shifts; ++j) {
    const bool single = d.chance(40);
    add_column(m, (single ? "use" : "crew") + std::to_string(j), 0, single ? 1 : 5,
               d.between(10, 1000));
  }
  for (int t = 0; t < demands; ++t) {
    SmallRow cover{"cover" + std::to_string(t), {}, 0, kNoBound};
    double total = 0;
    for (int j = 0; j < shifts; ++j) {
      const bool needed = static_cast<int>(cover.terms.size()) + (shifts - j) <= 2;
      if (!d.chance(60) && !needed) continue;
      const double work = amount(d, 9, 13);
      cover.terms.push_back({j, work});
      total += work * m.cols[j].ub;
    }
    cover.lb = d.chance(3) ? total + 1 : share(d, total, {0.1, 0.25, 0.4, 0.6, 0.9});
    m.rows.push_back(cover);
  }
  return m;
}

}  // namespace

SmallModel unit_model(std::uint64_t seed, Family family, int pad, bool pad_in_row) {
  Draw d(seed, 15);
  if (family == Family::units || family == Family::mixed) {
    static const std::vector<Family> kinds = {Family::racks, Family::knapsacks, Family::covering};
    family = d.pick(kinds);
  }
  SmallModel m = family == Family::racks       ? racks(d)
                 : family == Family::knapsacks ? knapsacks(d)
                                               : covering(d);
  m.pad = pad;
  m.pad_in_row = pad_in_row;
  return m;
}

}  // namespace core_test
