#pragma once
// Models the exported-programs benches time beside the kitchens: a facility model (each customer
// served from open facilities, `ship <= cap * open`), whose objective spans every column, and a
// knapsack of 24 items over 25 rows of weights near a million with one continuous column beside
// them, which a solver's tolerances leave in doubt. The same arguments give the same data; the
// knapsack's optimum is found here by trying every choice of items.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace bench {

inline const char* FACILITY_MODEL =
    "int nf = ...; int nc = ...; range F = 1..nf; range C = 1..nc;\n"
    "float fixed[F] = ...; float cap[F] = ...; float demand[C] = ...; float cost[F][C] = ...;\n"
    "dvar boolean open[F]; dvar float+ ship[F][C];\n"
    "minimize sum(f in F) fixed[f] * open[f] + sum(f in F, c in C) cost[f][c] * ship[f][c];\n"
    "subject to {\n"
    "  forall(c in C) serve: sum(f in F) ship[f][c] >= demand[c];\n"
    "  forall(f in F) supply: sum(c in C) ship[f][c] <= cap[f] * open[f];\n"
    "}\n";

// The data of `facilities` facilities and `customers` customers: demands 10 to 49, capacities
// that a tenth of the facilities can meet, fixed costs 20,000 to 39,999, unit costs 1 to 40.
inline std::string facility_data(int facilities, int customers) {
  uint32_t seed = 12345;
  auto next = [&seed](uint32_t range) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % range;
  };
  std::vector<int> demand;
  int total = 0;
  for (int c = 0; c < customers; ++c) total += demand.emplace_back(10 + next(40));
  std::string text = "nf = " + std::to_string(facilities) + ";\nnc = " + std::to_string(customers) +
                     ";\nfixed = [";
  for (int f = 0; f < facilities; ++f)
    text += (f ? ", " : "") + std::to_string(20000 + next(20000));
  text += "];\ncap = [";
  for (int f = 0; f < facilities; ++f)
    text += (f ? ", " : "") + std::to_string(10 * total / facilities + next(200));
  text += "];\ndemand = [";
  for (int c = 0; c < customers; ++c) text += (c ? ", " : "") + std::to_string(demand[c]);
  text += "];\ncost = [";
  for (int f = 0; f < facilities; ++f) {
    text += f ? ", [" : "[";
    for (int c = 0; c < customers; ++c) text += (c ? ", " : "") + std::to_string(1 + next(40));
    text += "]";
  }
  return text + "];\n";
}

inline const char* WIDE_KNAPSACK_MODEL =
    "range I = 1..24; range R = 1..25;\n"
    "float value[I] = ...; float weight[R][I] = ...; float cap[R] = ...;\n"
    "dvar boolean take[I]; dvar float extra in 0..40;\n"
    "maximize sum(i in I) value[i] * take[i] + extra;\n"
    "subject to {\n"
    "  forall(r in R) fits: sum(i in I) weight[r][i] * take[i] + extra <= cap[r];\n"
    "}\n";

struct Knapsack {
  std::vector<int> value;
  std::vector<std::vector<double>> weight;
  std::vector<double> cap;
};

// Values 20 to 99; weights a million give or take 50,000; each row holds about half the items.
inline Knapsack wide_knapsack() {
  uint32_t seed = 2024;
  auto next = [&seed](uint32_t range) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % range;
  };
  Knapsack k;
  for (int i = 0; i < 24; ++i) k.value.push_back(20 + static_cast<int>(next(80)));
  for (int r = 0; r < 25; ++r) {
    k.weight.emplace_back();
    for (int i = 0; i < 24; ++i) k.weight.back().push_back(950000.0 + next(100001));
    k.cap.push_back(11500000.0 + next(1000000));
  }
  return k;
}

inline std::string wide_knapsack_data(const Knapsack& k) {
  auto list = [](const auto& v) {
    std::string t = "[";
    for (size_t i = 0; i < v.size(); ++i) t += (i ? ", " : "") + std::to_string(int64_t(v[i]));
    return t + "]";
  };
  std::string text = "value = " + list(k.value) + ";\nweight = [";
  for (size_t r = 0; r < k.weight.size(); ++r) text += (r ? ", " : "") + list(k.weight[r]);
  return text + "];\ncap = " + list(k.cap) + ";\n";
}

// The optimum: every choice of items in Gray-code order, each row's load kept as one item
// comes or goes, the continuous column at what the tightest row leaves (up to 40).
inline double wide_knapsack_optimum(const Knapsack& k) {
  const size_t items = k.value.size(), rows = k.cap.size();
  std::vector<double> load(rows, 0.0);
  double best = -1, value = 0;
  uint32_t chosen = 0;
  for (uint32_t step = 0; step < (1u << items); ++step) {
    if (step) {
      const int i = __builtin_ctz(step);
      const double sign = (chosen >> i) & 1 ? -1.0 : 1.0;
      chosen ^= 1u << i;
      value += sign * k.value[i];
      for (size_t r = 0; r < rows; ++r) load[r] += sign * k.weight[r][i];
    }
    double room = 40;
    for (size_t r = 0; r < rows && room >= 0; ++r) room = std::min(room, k.cap[r] - load[r]);
    if (room >= 0) best = std::max(best, value + room);
  }
  return best;
}

}  // namespace bench
