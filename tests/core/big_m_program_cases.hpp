#pragma once
// The programs' own cases beside the shared big-M families: the textbook link `c + M * (1 - y)`
// in both directions, minimized and maximized, at big numbers from 1e4 to 1e15, each optimum
// worked out by hand; and models the programs once answered wrongly, with the status and
// objective they must print.
#include <cmath>
#include <string>
#include <vector>

#include "big_m_families.hpp"

namespace core_test {

// x at most 100, and at most 5 once y is on: `x <= 5 + M * (1 - y)`; y is worth 200, so the
// best is y on, x = 5 (cost -205). Minimized as that cost, maximized as its negation.
// And `x >= 30 - M * (1 - y)`: x costs 1 a unit, y is worth 50 but holds x at 30 or more, so
// the best is y on, x = 30 (cost -20).
inline std::vector<BigMCase> link_family_cases() {
  std::vector<BigMCase> cases;
  for (double big_m : {1e4, 1e6, 1e8, 1e10, 1e12, 1e14, 1e15})
    for (bool maximize : {false, true}) {
      const Sense sense{maximize};
      const std::string m = rir_number(big_m);
      cases.push_back({"link at most, " + m + ", " + sense.name(),
                       "dvar float+ x; dvar boolean y;\n" + sense.objective("-x - 200 * y") +
                           "subject to {\n  cap: x <= 100;\n  link: x <= 5 + " + m +
                           " * (1 - y);\n}\n",
                       sense.optimum(-205), maximize});
      cases.push_back({"link at least, " + m + ", " + sense.name(),
                       "dvar float+ x; dvar boolean y;\n" + sense.objective("x - 50 * y") +
                           "subject to {\n  link: x >= 30 - " + m + " * (1 - y);\n}\n",
                       sense.optimum(-20), maximize});
    }
  return cases;
}

// A model the programs once answered wrongly, and what they print for it now.
struct ProgramRepro {
  std::string name;
  std::string model;
  std::string status;
  double objective;  // NaN where the objective printed is None
};

inline std::vector<ProgramRepro> program_repros() {
  const double none = std::nan("");
  return {
      // HiGHS called it optimal at y1's least value.
      {"unbounded LP behind a big coefficient",
       "dvar float+ y1; dvar float+ y2; maximize y1;\n"
       "subject to { r0: -1.5*y2 + 2.5e11*y1 >= 7.49999999999999e17; r1: y2 <= 11; }\n",
       "unbounded", none},
      // HiGHS called it infeasible; b0 = 0, b2 = 1, y0 = 1 holds exactly.
      {"infeasible said of a model with a point",
       "dvar boolean b0; dvar boolean b2; dvar float+ y0;\n"
       "subject to { r0: -y0 + 1e12*b0 + 2.5e14*b2 == 249999999999999; "
       "r1: y0 - 2.5e4*b0 <= 1; }\n",
       "optimal", 0},
      // An equality big-M whose slack costs nothing and sits in that row alone: one-sided.
      {"equality big-M with a slack of its own",
       "range W = 1..3; range H = 1..4;\n"
       "float fixed[W] = [700, 520, 610];\n"
       "float cost[W][H] = [[9, 14, 11, 20], [16, 8, 15, 9], [12, 13, 7, 14]];\n"
       "float need[H] = [40, 35, 50, 30];\n"
       "dvar float+ draw[W][H]; dvar float+ spare[W]; dvar boolean drilled[W];\n"
       "minimize sum(w in W) fixed[w] * drilled[w] + sum(w in W, h in H) cost[w][h] * "
       "draw[w][h];\n"
       "subject to {\n"
       "  forall(h in H) meet: sum(w in W) draw[w][h] >= need[h];\n"
       "  forall(w in W) pump: sum(h in H) draw[w][h] + spare[w] == 1e12 * drilled[w];\n"
       "}\n",
       "optimal", 2315},
      // Space in bytes: 4.5e15 a rack, 1e12 a dataset, 1e9 a gigabyte of cache.
      {"rack planning in bytes",
       "dvar int racks in 0..10; dvar int datasets in 0..10000; dvar float+ cacheGB;\n"
       "maximize 900*datasets - 400000*racks - 3*cacheGB;\n"
       "subject to {\n"
       "  space: 1e12*datasets + 1e9*cacheGB <= 4.5e15*racks;\n"
       "  cache: cacheGB >= 50*datasets;\n"
       "}\n",
       "optimal", 6300000},
  };
}

}  // namespace core_test
