#pragma once
// Kitchens of three ovens each, where an oven bakes only when fired, through a big-M of 1e10:
// a small model that a solver's integrality tolerance makes hard for a search on the relaxation
// (it fires each oven 1e-9 and bakes in it). The export tests and the exported-programs bench
// solve it; its optimum is known without a solver: each kitchen fires its cheapest oven and
// bakes what it needs there.
#include <algorithm>
#include <string>

namespace core_test {

inline const char* OVEN_KITCHENS_MODEL =
    "int n = ...; range K = 1..n; range O = 1..3;\n"
    "float fireCost[K][O] = ...; float need[K] = ...;\n"
    "dvar boolean fire[K][O]; dvar float+ bake[K][O];\n"
    "minimize sum(k in K, o in O) (fireCost[k][o] * fire[k][o] + 2 * bake[k][o]);\n"
    "subject to {\n"
    "  forall(k in K) demand: sum(o in O) bake[k][o] >= need[k];\n"
    "  forall(k in K, o in O) link: bake[k][o] <= 1e10 * fire[k][o];\n"
    "}\n";

// Fire costs within 5 of 600, 600 and 915, needs from 15 to 19; the same n gives the same data.
inline int oven_fire_cost(int kitchen, int oven) {
  static const int base[3] = {600, 600, 915};
  return base[oven] + (7 * kitchen + 3 * oven) % 11 - 5;
}
inline int oven_kitchen_need(int kitchen) {
  return 15 + (3 * kitchen) % 5;
}

inline std::string oven_kitchens_data(int n) {
  std::string cost = "fireCost = [", need = "need = [";
  for (int k = 1; k <= n; ++k) {
    cost += k > 1 ? ", [" : "[";
    for (int o = 0; o < 3; ++o) cost += (o ? ", " : "") + std::to_string(oven_fire_cost(k, o));
    cost += "]";
    need += (k > 1 ? ", " : "") + std::to_string(oven_kitchen_need(k));
  }
  return "n = " + std::to_string(n) + ";\n" + cost + "];\n" + need + "];\n";
}

// The optimum: every kitchen fires its cheapest oven and bakes its need at 2 a tray.
inline double oven_kitchens_optimum(int n) {
  double total = 0;
  for (int k = 1; k <= n; ++k)
    total += std::min({oven_fire_cost(k, 0), oven_fire_cost(k, 1), oven_fire_cost(k, 2)}) +
             2.0 * oven_kitchen_need(k);
  return total;
}

}  // namespace core_test
