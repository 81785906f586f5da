#pragma once
// Two of the big-M families at any size, with optima in closed form: pumps with a boost (each
// farm pumps once its pump starts, up to 1e10, or 4e10 boosted) and presses under a budget (each
// workshop presses on a slow or a fast press, press <= 1e9 * on, and the budget lets a quarter
// of the workshops switch a fast press on).
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "tests/core/big_m_families.hpp"

namespace bench {

struct SizedCase {
  std::string model;
  double optimum;
};

inline SizedCase pumps_case(int farms) {
  core_test::Pumps pumps;
  pumps.farms = farms;
  return {pumps.model(1e10, core_test::Sense{false}), pumps.least_cost()};
}

// Needs from 10 to 60 parts: a fast press pays from 35 parts on (it saves 5 a part and costs 170
// more to switch on), and the budget holds every slow press and a fast one for a quarter of the
// workshops; the optimum takes the fast press where it saves most, as far as the budget goes.
inline SizedCase presses_case(int workshops) {
  core_test::Presses presses;
  presses.need.clear();
  for (int w = 1; w <= workshops; ++w) presses.need.push_back(10 + (37 * w) % 51);
  const int fast = workshops / 4;
  presses.cap = presses.on_cost[0] * workshops + (presses.on_cost[1] - presses.on_cost[0]) * fast;
  double cost = 0;
  std::vector<double> savings;
  for (double need : presses.need) {
    cost += presses.on_cost[0] + presses.part_cost[0] * need;
    savings.push_back((presses.part_cost[0] - presses.part_cost[1]) * need -
                      (presses.on_cost[1] - presses.on_cost[0]));
  }
  std::sort(savings.begin(), savings.end(), std::greater<>());
  for (int k = 0; k < fast && savings[static_cast<size_t>(k)] > 0; ++k)
    cost -= savings[static_cast<size_t>(k)];
  return {presses.model(1e9, core_test::Sense{false}), cost};
}

}  // namespace bench
