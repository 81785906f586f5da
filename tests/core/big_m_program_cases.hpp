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
      // Random model, seed 165: HiGHS ends in its own error on the relaxation, with presolve and
      // without; y8 takes 0.25 off the cost a unit, and only r5 holds it, from below.
      {"unbounded where the solver ends in an error",
       "dvar boolean b0; dvar int+ k1; dvar boolean b2; dvar boolean b3; dvar int n4 in 1..2;\n"
       "dvar float z5; dvar float w6 in 5..2e+01; dvar float z7; dvar float+ y8;\n"
       "minimize -9*b0 + 3*b2 - 5*w6 + 7*z7 - 0.25*y8;\n"
       "subject to {\n"
       "  r0: -1e+15*w6 - 2*b3 >= -7000000000000023;\n"
       "  r1: -4*b0 + 2*z5 + 9e+05*z7 == 4499984;\n"
       "  r2: 3e+12*z7 + 0.25*b3 - 1e+14*n4 == -84999999999999.75;\n"
       "  r3: 2*b3 - 8*k1 >= -14;\n"
       "  r4: 3e+05*b0 >= 0;\n"
       "  r5: 1*y8 + 0.25*n4 + 2.5e+05*b3 + 2.5e+15*k1 >= 5000000000250001;\n"
       "  cap1: 1*k1 <= 4;\n"
       "}\n",
       "unbounded", none},
      // Random model, seed 464: HiGHS gives up on the relaxation (its model status "unknown"),
      // with presolve and without.
      {"optimal where the solver gives up",
       "dvar boolean b0; dvar boolean b1; dvar float z2; dvar float w3 in -1..99999999999;\n"
       "dvar float z4;\n"
       "maximize -8*b0 - 5*b1 - 9e+16*z2;\n"
       "subject to {\n"
       "  r0: -6*w3 + 0.5*z4 - 2.5e+05*b0 <= -250004.5;\n"
       "  r1: -2.5e+04*z2 + 2.5e+09*z4 <= 7.499875e+09;\n"
       "  r2: -9e+09*z2 + 3e+13*w3 - 1*b0 - 1.5*z4 >= 29954999999994.5;\n"
       "  r3: 1e+07*b1 - 1.5*z4 + 0.25*z2 <= 9999968.75;\n"
       "  r4: -2*b1 + 3e+12*b0 - 0.5*w3 - 6*z2 <= 2999999999969.5;\n"
       "}\n",
       "optimal", 4.5749999999565e+28},
      // Random model, seed 539: HiGHS calls y6 = 5 optimal, its reduced cost of 1.2e-15 a unit
      // within its tolerance, and the dual bound takes such a cost on a column without an
      // upper bound at the point; y6 can go up to 1.2e12, which brings y8 down by 7.2e-4.
      {"optimal short by a reduced cost within tolerance",
       "dvar int n0 in -3..3; dvar boolean b1; dvar boolean b2; dvar int+ k3; dvar boolean b4;\n"
       "dvar boolean b5; dvar float+ y6; dvar float w7 in 4..900000004; dvar float+ y8;\n"
       "minimize -3*n0 - 9*b1 + 7*b2 + 6*k3 + 3*b5 + 2*y8;\n"
       "subject to {\n"
       "  r0: 2.5e+08*k3 >= -9.99999875e+15;\n"
       "  r1: -3000000000009 <= -9*b2 + 3*y8 - 2*k3 - 2.5*y6 <= -9;\n"
       "  r2: 6*y6 + 2*b1 + 1e+16*y8 + 5*k3 >= 4.500000000000004e+16;\n"
       "  r3: 3*b2 - 3e+12*b4 <= 0;\n"
       "  r4: -2.5e+09*b4 - 5*k3 == -25;\n"
       "  r5: -0.25*b1 + 9*w7 == 35.75;\n"
       "  cap3: 1*k3 <= 5;\n"
       "}\n",
       "optimal", 20.99856},
      // Random model, seed 600: r0 needs 2.5e11 * w4 = 9*b0 + 7*n1 - 24 < 0, so no point holds
      // exactly; within the point check's room (a millionth of the 4.5e16 of y2's term) w4 = 0
      // holds, and z3 improves the objective without limit: "unbounded" of a model that has no
      // point.
      {"infeasible where a point holds only within the tolerance beside a ray",
       "dvar boolean b0; dvar int n1 in 1..2; dvar float+ y2; dvar float z3;\n"
       "dvar float w4 in 0..14;\n"
       "maximize -7*b0 - 9*n1 - 5*y2 + 2*z3;\n"
       "subject to {\n"
       "  r0: -9*b0 - 7*n1 + 2.5e+11*w4 - 1e+16*y2 == -45000000000000024;\n"
       "  r1: -1.5*w4 - 2*n1 >= -100000000000004;\n"
       "  r2: -3*y2 == -13.5;\n"
       "}\n",
       "infeasible", none},
      // Past the exact search's size (61 columns in a row that always holds):
      // -9.99999999999999e17 is the double -999999999999998976, so y0 = 1024 holds exactly.
      // HiGHS stopped at y0 = 1000 with b1 fixed, and so again with b1 fixed in its bounds;
      // summed into the row in exact fractions, b1's term leaves y0 up to 1024.
      {"optimal short where a fixed integer's term is 1e18, past the exact search",
       "dvar float pad[1..61] in 0..1;\n"
       "dvar boolean b1; dvar boolean b3; dvar float+ y0; minimize -2*y0;\n"
       "subject to { padding: sum(i in 1..61) pad[i] <= 61; r2: 1e7*b3 - 2*b1 >= 9999968;\n"
       "  r3: -1.000000000000001e18 <= 1*y0 - 1e18*b1 <= -9.99999999999999e17; }\n",
       "optimal", -2048},
      // Past the exact search's size (61 columns in a row that always holds): b2 = 1 and all
      // else 0 holds exactly, at 0. HiGHS calls the relaxation infeasible and gives no dual
      // solution to prove it; with the rows scaled by powers of two it finds a point of the
      // relaxation, and the program's search a whole one from there, with no bound proved.
      {"infeasible said, past the exact search, of a model with a point",
       "dvar float pad[1..61] in 0..1;\n"
       "dvar boolean b0; dvar boolean b2; dvar int+ k3; dvar float+ y0; dvar float+ y1;\n"
       "minimize -7*k3 + 8*y1;\n"
       "subject to { padding: sum(i in 1..61) pad[i] <= 61; r1: 1*y0 - 7e4*b0 - 1e18*k3 == 0;\n"
       "  r2: 1*y1 + 1e17*b2 <= 1.0000000000000003e17;\n"
       "  r3: -0.5*b2 - 7e7*b0 - 5*y0 + 2.5*y1 == -0.5; cap_k3: 1*k3 <= 2; }\n",
       "feasible", 0},
      // The same with its 61 columns in no row: without cost, each is set at its lower bound,
      // and the exact search decides the model that is left, "optimal" at 0.
      {"infeasible said of a model with a point and 61 columns in no row",
       "dvar float pad[1..61] in 0..1;\n"
       "dvar boolean b0; dvar boolean b2; dvar int+ k3; dvar float+ y0; dvar float+ y1;\n"
       "minimize -7*k3 + 8*y1;\n"
       "subject to { r1: 1*y0 - 7e4*b0 - 1e18*k3 == 0;\n"
       "  r2: 1*y1 + 1e17*b2 <= 1.0000000000000003e17;\n"
       "  r3: -0.5*b2 - 7e7*b0 - 5*y0 + 2.5*y1 == -0.5; cap_k3: 1*k3 <= 2; }\n",
       "optimal", 0},
  };
}

}  // namespace core_test
