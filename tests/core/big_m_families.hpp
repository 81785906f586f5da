#pragma once
// Families of ordinary big-M models, each at a big number from 1e4 to 1e18, minimized and
// maximized, with its optimum computed here without a solver: the binaries are enumerated and
// the continuous columns follow from them in closed form. The window's solve and both exported
// programs are held to these optima.
//
// A maximized case states the minimized model's objective negated, so its optimum is the
// negated minimum; a case named "... maximized" in its family states the family's own sense.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace core_test {

struct BigMCase {
  std::string name;   // family, big number and sense: "lot sizing, 1e12, min"
  std::string model;  // the whole model, its data written in
  double optimum;     // of the model as written
  bool maximize;      // the sense the model states
};

// A number as RIR reads it back exactly, in the fewest digits: 1e+16, 30000, 582.9.
inline std::string rir_number(double v) {
  char text[40];
  for (int digits : {15, 17}) {
    std::snprintf(text, sizeof text, "%.*g", digits, v);
    if (std::strtod(text, nullptr) == v) break;
  }
  return text;
}

inline std::string rir_list(const std::vector<double>& values) {
  std::string out = "[";
  for (size_t i = 0; i < values.size(); ++i) out += (i ? ", " : "") + rir_number(values[i]);
  return out + "]";
}

inline std::string rir_table(const std::vector<std::vector<double>>& rows) {
  std::string out = "[";
  for (size_t i = 0; i < rows.size(); ++i) out += (i ? ", " : "") + rir_list(rows[i]);
  return out + "]";
}

// "minimize <cost>" or "maximize -1 * (<cost>)", and the sign that turns the cost's minimum
// into the case's optimum.
struct Sense {
  bool maximize;
  std::string objective(const std::string& cost) const {
    return maximize ? "maximize -1 * (" + cost + ");\n" : "minimize " + cost + ";\n";
  }
  double optimum(double least_cost) const { return maximize ? -least_cost : least_cost; }
  const char* name() const { return maximize ? "max" : "min"; }
};

// ---- Plant opening: open plants at a fixed cost, ship to markets at a margin, out <= M*open.
// Profit is maximized in the family's own sense; its minimized case minimizes the loss.
struct Plants {
  std::vector<double> fixed = {532, 679, 684, 429, 497, 344};
  std::vector<std::vector<double>> margin = {
      {2, 3, 4, 9, 4, 7, 11, 1},  {8, 8, 8, 7, 8, 10, 4, 7},  {2, 8, 4, 1, 12, 5, 9, 7},
      {8, 7, 12, 2, 11, 5, 2, 2}, {7, 10, 7, 2, 11, 1, 6, 4}, {12, 2, 8, 11, 9, 4, 10, 3}};
  std::vector<double> demand = {28, 89, 24, 82, 44, 38, 78, 76};

  std::string model(double big_m, bool maximize) const {
    const std::string profit =
        "sum(p in P, m in M) margin[p][m] * ship[p][m] - sum(p in P) fixed[p] * open[p]";
    return "range P = 1..6; range M = 1..8;\n"
           "float fixed[P] = " +
           rir_list(fixed) + ";\nfloat margin[P][M] = " + rir_table(margin) +
           ";\nfloat demand[M] = " + rir_list(demand) +
           ";\n"
           "dvar boolean open[P]; dvar float+ ship[P][M]; dvar float+ out[P];\n" +
           (maximize ? "maximize " + profit + ";\n" : "minimize -1 * (" + profit + ");\n") +
           "subject to {\n"
           "  forall(p in P) shipped: out[p] == sum(m in M) ship[p][m];\n"
           "  forall(p in P) link: out[p] <= " +
           rir_number(big_m) +
           " * open[p];\n"
           "  forall(m in M) market: sum(p in P) ship[p][m] <= demand[m];\n"
           "}\n";
  }

  // Each market takes its demand from the open plant of the best margin (margins are positive).
  double best_profit() const {
    const size_t n = fixed.size();
    double best = 0;  // nothing open
    for (unsigned set = 1; set < (1u << n); ++set) {
      double profit = 0;
      for (size_t p = 0; p < n; ++p)
        if (set & (1u << p)) profit -= fixed[p];
      for (size_t m = 0; m < demand.size(); ++m) {
        double top = 0;
        for (size_t p = 0; p < n; ++p)
          if (set & (1u << p)) top = std::max(top, margin[p][m]);
        profit += top * demand[m];
      }
      best = std::max(best, profit);
    }
    return best;
  }
};

// ---- Lot sizing: a run in a period costs its setup and allows making, make <= M*run; stock
// carried to the next period costs `hold` a unit.
struct LotSizing {
  std::vector<double> demand = {101, 59, 117, 84, 33, 37, 31, 34, 31, 95, 97};
  std::vector<double> setup = {209, 164, 414, 236, 401, 377, 305, 405, 193, 280, 230};
  std::vector<double> unit = {2.5, 3.5, 3, 3, 3, 2.5, 2, 3.5, 2.5, 2.5, 3};
  double hold = 1.5;

  std::string model(double big_m, Sense sense) const {
    return "int n = " + std::to_string(demand.size()) +
           ";\nrange T = 1..n; range T0 = 0..n;\n"
           "float demand[T] = " +
           rir_list(demand) + ";\nfloat setup[T] = " + rir_list(setup) +
           ";\nfloat unit[T] = " + rir_list(unit) + ";\nfloat hold = " + rir_number(hold) +
           ";\n"
           "dvar boolean run[T]; dvar float+ make[T]; dvar float+ stock[T0];\n" +
           sense.objective(
               "sum(t in T) (setup[t] * run[t] + unit[t] * make[t] + hold * stock[t])") +
           "subject to {\n"
           "  start: stock[0] == 0;\n"
           "  forall(t in T) balance: stock[t-1] + make[t] == demand[t] + stock[t];\n"
           "  forall(t in T) link: make[t] <= " +
           rir_number(big_m) +
           " * run[t];\n"
           "}\n";
  }

  // Each period's demand is made in the run period before it that makes and holds it cheapest.
  double least_cost() const {
    const size_t n = demand.size();
    double best = INFINITY;
    for (unsigned set = 1; set < (1u << n); set += 2) {  // the first period must run
      double cost = 0;
      for (size_t j = 0; j < n; ++j) {
        if (set & (1u << j)) cost += setup[j];
        double cheapest = INFINITY;
        for (size_t i = 0; i <= j; ++i)
          if (set & (1u << i)) cheapest = std::min(cheapest, unit[i] + hold * double(j - i));
        cost += cheapest * demand[j];
      }
      best = std::min(best, cost);
    }
    return best;
  }
};

// ---- Three-oven kitchens: an oven bakes only when fired, bake <= M*fire; with `free_column`,
// a free column z with a cost of 1 and a row z >= -10 beside them.
struct Kitchens {
  std::vector<std::vector<double>> fire_cost = {
      {593, 586, 921}, {582.9, 601.4, 909.6}, {582.3, 600.3, 896.5}};
  std::vector<double> need = {18, 18, 15};

  std::string model(double big_m, Sense sense, bool free_column) const {
    return "int n = 3; range K = 1..n; range O = 1..3;\n"
           "float fireCost[K][O] = " +
           rir_table(fire_cost) + ";\nfloat need[K] = " + rir_list(need) +
           ";\n"
           "dvar boolean fire[K][O]; dvar float+ bake[K][O];\n" +
           (free_column ? "dvar float z;\n" : "") +
           sense.objective("sum(k in K, o in O) (fireCost[k][o] * fire[k][o] + 2 * bake[k][o])" +
                           std::string(free_column ? " + z" : "")) +
           "subject to {\n"
           "  forall(k in K) demand: sum(o in O) bake[k][o] >= need[k];\n"
           "  forall(k in K, o in O) link: bake[k][o] <= " +
           rir_number(big_m) + " * fire[k][o];\n" + (free_column ? "  zlow: z >= -10;\n" : "") +
           "}\n";
  }

  // Each kitchen fires its cheapest oven and bakes its need there at 2 a tray.
  double least_cost(bool free_column) const {
    double cost = free_column ? -10 : 0;
    for (size_t k = 0; k < need.size(); ++k)
      cost += *std::min_element(fire_cost[k].begin(), fire_cost[k].end()) + 2 * need[k];
    return cost;
  }
};

// ---- Presses under a budget: each workshop presses its parts on a slow or a fast press,
// press <= M*on, and switching presses on spends from one budget.
struct Presses {
  std::vector<double> need = {22, 14, 25, 19, 30, 11, 17, 26};
  double on_cost[2] = {80, 250};  // slow, fast
  double part_cost[2] = {7, 2};
  double cap = 1000;

  std::string model(double big_m, Sense sense) const {
    return "int n = " + std::to_string(need.size()) +
           ";\nrange W = 1..n;\n{string} Presses = {\"slow\", \"fast\"};\n"
           "float need[W] = " +
           rir_list(need) + ";\nfloat onCost[Presses] = [" + rir_number(on_cost[0]) + ", " +
           rir_number(on_cost[1]) + "];\nfloat partCost[Presses] = [" + rir_number(part_cost[0]) +
           ", " + rir_number(part_cost[1]) + "];\nfloat cap = " + rir_number(cap) +
           ";\n"
           "dvar boolean on[W][Presses]; dvar float+ press[W][Presses];\n" +
           sense.objective(
               "sum(w in W, p in Presses) (onCost[p] * on[w][p] + partCost[p] * press[w][p])") +
           "subject to {\n"
           "  forall(w in W) parts: sum(p in Presses) press[w][p] >= need[w];\n"
           "  forall(w in W, p in Presses) link: press[w][p] <= " +
           rir_number(big_m) +
           " * on[w][p];\n"
           "  spend: sum(w in W, p in Presses) onCost[p] * on[w][p] <= cap;\n"
           "}\n";
  }

  // Each workshop uses one press (two never pay); the choices that keep within the budget.
  double least_cost() const {
    const size_t n = need.size();
    double best = INFINITY;
    for (unsigned fast = 0; fast < (1u << n); ++fast) {
      double spend = 0, cost = 0;
      for (size_t w = 0; w < n; ++w) {
        const int p = (fast >> w) & 1;
        spend += on_cost[p];
        cost += on_cost[p] + part_cost[p] * need[w];
      }
      if (spend <= cap) best = std::min(best, cost);
    }
    return best;
  }
};

// ---- Pumps with a boost: a farm pumps once its pump is started, up to M, or 4M boosted; two
// big integers in one row. What is not pumped is trucked at 15 a unit.
struct Pumps {
  int farms = 4;
  double start_cost(int f) const { return 150 + (37 * f) % 200; }
  double boost_cost(int f) const { return 40 + (11 * f) % 30; }
  double need(int f) const { return 12 + (29 * f) % 50; }

  std::string model(double big_m, Sense sense) const {
    std::vector<double> start, boost, needs;
    for (int f = 1; f <= farms; ++f) {
      start.push_back(start_cost(f));
      boost.push_back(boost_cost(f));
      needs.push_back(need(f));
    }
    return "int n = " + std::to_string(farms) +
           ";\nrange F = 1..n;\n"
           "float startCost[F] = " +
           rir_list(start) + ";\nfloat boostCost[F] = " + rir_list(boost) +
           ";\nfloat need[F] = " + rir_list(needs) +
           ";\n"
           "dvar boolean started[F]; dvar boolean boosted[F];\n"
           "dvar float+ pumped[F]; dvar float+ trucked[F];\n" +
           sense.objective(
               "sum(f in F) (startCost[f] * started[f] + boostCost[f] * boosted[f] + "
               "3 * pumped[f] + 15 * trucked[f])") +
           "subject to {\n"
           "  forall(f in F) pump: pumped[f] <= " +
           rir_number(big_m) + " * started[f] + " + rir_number(3 * big_m) +
           " * boosted[f];\n"
           "  forall(f in F) boostAfterStart: boosted[f] <= started[f];\n"
           "  forall(f in F) water: pumped[f] + trucked[f] >= need[f];\n"
           "}\n";
  }

  // A need below M is pumped unboosted once starting costs less than trucking it all.
  double least_cost() const {
    double cost = 0;
    for (int f = 1; f <= farms; ++f) cost += std::min(15 * need(f), start_cost(f) + 3 * need(f));
    return cost;
  }
};

// ---- A column that reaches past 1e15 beside a bounded integer in one row: maximize a + k
// with `weight`*a + k <= M. The optimum puts everything into a: M / weight.
struct WideColumn {
  std::string integer;  // "dvar boolean k;" or "dvar int k in 0..5;"
  double weight;        // 1 or 0.01

  std::string model(double big_m, Sense sense) const {
    return "dvar float+ a;\n" + integer + "\n" +
           (sense.maximize ? "maximize a + k;\n" : "minimize -1 * a - k;\n") +
           "subject to {\n  r: " + (weight == 1 ? std::string("a") : rir_number(weight) + " * a") +
           " + k <= " + rir_number(big_m) + ";\n}\n";
  }
  double optimum(double big_m, Sense sense) const {
    const double best = std::max(big_m / weight, big_m);
    return sense.maximize ? best : -best;
  }
};

// ---- The textbook link: `x <= 5 + M*(1-y)` lets x past 5 only with the switch y off, and its
// mirror `x >= 95 - M*(1-y)` holds x at 95 or more only with y on; x lies between 0 and 100, and
// switching y on pays 200. A solver that takes M's rounding as room moves x past 5 or below 95.
struct SwitchLink {
  bool at_most;  // the `<=` link, else the `>=` one
  std::string model(double big_m, Sense sense) const {
    return std::string("dvar float+ x; dvar boolean y;\n") +
           sense.objective(at_most ? "-1 * x - 200 * y" : "x - 200 * y") +
           "subject to {\n  cap: x <= 100;\n  link: x " + (at_most ? "<= 5 + " : ">= 95 - ") +
           rir_number(big_m) + " * (1 - y);\n}\n";
  }
  // y on, x at 5 (a cost of -205), or y on, x at 95 (-105)
  double least_cost() const { return at_most ? -205 : -105; }
};

// Wells drilled at a fee, each hour's need drawn from them up to a well's hourly limit, and each
// well's capacity an equality with a spare of its own. The hours are apart but for the wells
// drilled, and each hour draws from the cheapest of them first: drilling wells 1 and 3 is
// cheapest, at 357 + 386 and 570 for the draws.
inline std::string wells_with_spare(double big_m) {
  return "range W = 1..6; range H = 1..8;\n"
         "float fee[W] = [357, 393, 386, 669, 473, 615]; float price[W] = [5, 4, 1, 3, 7, 7];\n"
         "float limit[W] = [47, 20, 31, 34, 49, 30];\n"
         "float need[H] = [56, 42, 33, 44, 38, 42, 27, 12];\n"
         "dvar boolean drilled[W]; dvar float+ draw[W][H]; dvar float+ spare[W];\n"
         "minimize sum(w in W) fee[w] * drilled[w] + sum(w in W, h in H) price[w] * draw[w][h];\n"
         "subject to {\n"
         "  forall(w in W) cap: sum(h in H) draw[w][h] + spare[w] == " +
         rir_number(big_m) +
         " * drilled[w];\n"
         "  forall(h in H) hour: sum(w in W) draw[w][h] >= need[h];\n"
         "  forall(w in W, h in H) hourly: draw[w][h] <= limit[w];\n"
         "}\n";
}
constexpr double kWellsLeastCost = 1313;

// Models the window once answered wrongly (an abort, "infeasible", an optimum short of the
// model's), each with its optimum worked out by hand.
inline std::vector<BigMCase> big_m_repros() {
  auto count_switch = [](const std::string& m, bool maximize) {
    return "dvar int k in 0.." + m + "; dvar boolean b;\n" + (maximize ? "maximize" : "minimize") +
           " k - (" + m + " / 10) * b;\n" + "subject to { r: k <= " + m + " * b; }\n";
  };
  return {
      {"an optimum of 1.6e19 past an integer's coefficient of 1e18",
       "dvar int k1 in 0..2; dvar float z0; maximize 8*z0;\n"
       "subject to { r0: z0 - 8*k1 >= 1; r1: z0 - 1e18*k1 <= 31; }\n",
       1.6e19, true},
      {"a count up to 1e16 behind its switch, max", count_switch("1e16", true), 9e15, true},
      {"a count up to 1e17 behind its switch, max", count_switch("1e17", true), 9e16, true},
      {"a count up to 1e16 behind its switch, min", count_switch("1e16", false), -1e15, false},
      {"a count up to 1e17 behind its switch, min", count_switch("1e17", false), -1e16, false},
      {"three rows at 3e17, 1e6 and 1e12",
       "dvar int n0 in 1..7; dvar boolean b1; dvar boolean b2; dvar float w0 in 0..1;\n"
       "maximize -0.5*n0 + 6*b2; subject to {\n"
       "  r0: 3e17*n0 - 5*b1 - 6*b2 >= 1.199999999999999e18;\n"
       "  r1: w0 + 1e6*b1 == 1000001; r3: 1e12*w0 + 0.25*b2 <= 1000000000001; }\n",
       4, true},
      {"a ranged row with equal bounds at -9e17",
       "dvar boolean b4; dvar float+ y0; maximize -8*b4;\n"
       "subject to { r0: -9e17 <= -7*b4 - 3e4*y0 <= -9e17; }\n",
       0, true},
      {"a column as high as the integers let it",
       "dvar int n0 in -1..5; dvar int n2 in -3..-2; dvar float+ y0; maximize 2.5*y0;\n"
       "subject to { r0: 3e14*y0 + 7*n0 >= 2099999999999000.5;\n"
       "  r2: 1e15*n0 - 2*n2 - 2.5*y0 >= -1011.5; }\n",
       5000000000001017.5, true},
      {"an equality of 2.5e14 met exactly",
       "dvar boolean b0; dvar boolean b2; dvar float+ y0; minimize y0;\n"
       "subject to { r0: -y0 + 1e12*b0 + 2.5e14*b2 == 249999999999999;\n"
       "  r1: y0 - 2.5e4*b0 <= 1; }\n",
       1, false},
      {"wells with a spare of their own", wells_with_spare(1e12), kWellsLeastCost, false},
  };
}

// ---- Knapsacks over rows of weights near 1e6: `items` binaries and one continuous spare, each
// row a weight for every item plus the spare, up to its capacity. Any three items fit every row
// and no four do, so the optimum is the best set of at most three, the spare taking what the
// fullest row leaves (up to its bound); the value is maximized in the family's own sense.
struct Knapsack {
  int items;
  double weight(int row, int item) const { return 1e6 + ((item * 7 + row * 13) % 97) * 1000; }
  double capacity(int row) const { return 3.3e6 + row * 10007; }
  double value(int item) const { return 100 + (item * 37) % 61; }
  static constexpr double kSpareValue = 0.001, kSpareBound = 1e5;

  std::string model(Sense sense) const {
    std::vector<std::vector<double>> w(items + 1, std::vector<double>(items));
    std::vector<double> cap(items + 1), loss(items);
    for (int r = 0; r < items + 1; ++r) {
      cap[r] = capacity(r);
      for (int i = 0; i < items; ++i) w[r][i] = weight(r, i);
    }
    for (int i = 0; i < items; ++i) loss[i] = -value(i);
    return "range I = 1.." + std::to_string(items) + "; range R = 1.." + std::to_string(items + 1) +
           ";\nfloat w[R][I] = " + rir_table(w) + ";\nfloat cap[R] = " + rir_list(cap) +
           ";\nfloat loss[I] = " + rir_list(loss) +
           ";\ndvar boolean take[I]; dvar float spare in 0..100000;\n" +
           sense.objective("sum(i in I) loss[i] * take[i] - 0.001 * spare") +
           "subject to {\n  forall(r in R) load: sum(i in I) w[r][i] * take[i] + spare <= "
           "cap[r];\n}\n";
  }
  // The least cost: the negated value of the best set of at most three items.
  double least_cost() const {
    double best = 0;
    auto try_set = [&](const std::vector<int>& set) {
      double spare = kSpareBound;
      for (int r = 0; r < items + 1; ++r) {
        double load = 0;
        for (int i : set) load += weight(r, i);
        spare = std::min(spare, capacity(r) - load);
      }
      double v = kSpareValue * spare;
      for (int i : set) v += value(i);
      best = std::max(best, v);
    };
    try_set({});
    for (int a = 0; a < items; ++a) {
      try_set({a});
      for (int b = a + 1; b < items; ++b) {
        try_set({a, b});
        for (int c = b + 1; c < items; ++c) try_set({a, b, c});
      }
    }
    return -best;
  }
};

// ---- A budget in cents: projects funded yes or no at a cost of 1.8e10 to 1e12 cents, each
// with a top-up in cents worth `rate` a cent, up to its cap and only where it is funded. The
// optima were computed on the same data in billions of cents, where the window's solve and the
// solve before its answers were certified agree.
struct BudgetInCents {
  std::string name;
  std::vector<double> cost;    // cents
  std::vector<double> topcap;  // billions of cents
  std::vector<double> value;
  std::vector<double> rate;  // billionths of a unit a cent
  double budget;             // cents
  double optimum;            // maximized

  std::string model(Sense sense) const {
    std::vector<double> cap, per_cent, loss;
    for (double c : topcap) cap.push_back(c * 1e9);
    for (double r : rate) per_cent.push_back(-r / 1e9);
    for (double v : value) loss.push_back(-v);
    return "range P = 1.." + std::to_string(cost.size()) + ";\nfloat cost[P] = " + rir_list(cost) +
           ";\nfloat topcap[P] = " + rir_list(cap) + ";\nfloat loss[P] = " + rir_list(loss) +
           ";\nfloat per_cent[P] = " + rir_list(per_cent) +
           ";\nfloat budget = " + rir_number(budget) +
           ";\ndvar boolean fund[P]; dvar float+ top[P];\n" +
           sense.objective("sum(p in P) loss[p] * fund[p] + sum(p in P) per_cent[p] * top[p]") +
           "subject to {\n"
           "  money: sum(p in P) cost[p] * fund[p] + sum(p in P) top[p] <= budget;\n"
           "  forall(p in P) cap: top[p] <= topcap[p];\n"
           "  forall(p in P) link: top[p] <= topcap[p] * fund[p];\n}\n";
  }
};

inline std::vector<BudgetInCents> budgets_in_cents() {
  return {
      {"b30_71",
       {999999999999, 644000817000, 18000271000,  168000841000, 784000204000, 279000088000,
        214000524000, 66000608000,  208000516000, 34000832000,  718000539000, 384000953000,
        845000468000, 788000133000, 367000662000, 180000037000, 366000621000, 41000397000,
        673000597000, 204000988000, 162000329000, 919000851000, 457000456000, 978000099000,
        947000679000, 31000255000,  628000151000, 169000252000, 837000754000, 903000524000},
       {182, 153, 297, 9,   129, 180, 107, 202, 15,  36,  50, 128, 51,  152, 72,
        213, 245, 253, 290, 184, 152, 49,  105, 156, 111, 83, 295, 226, 244, 280},
       {5360, 4365, 1652, 4325, 503,  674,  3192, 3725, 7828, 5441, 8360, 8375, 5134, 4094, 4523,
        2429, 977,  8287, 8910, 7758, 4008, 2204, 9950, 1599, 3569, 7318, 4662, 7755, 7067, 4338},
       {24, 29, 39, 25, 36, 36, 5,  31, 18, 34, 24, 37, 23, 5,  8,
        32, 32, 9,  25, 20, 26, 14, 33, 27, 35, 8,  23, 29, 11, 39},
       4670671481999,
       143945.977349991},
      {"b30_5",
       {999999999999, 777000367000, 832000707000, 983000861000, 775000667000, 962000542000,
        47000860000,  494000794000, 983000255000, 682000053000, 940000160000, 133000380000,
        498000889000, 270000389000, 574000104000, 605000255000, 31000748000,  239000417000,
        304000186000, 956000888000, 802000398000, 181000780000, 834000073000, 160000632000,
        650000455000, 147000135000, 19000995000,  910000005000, 232000792000, 238000983000},
       {89, 90,  153, 165, 106, 281, 109, 98, 105, 201, 157, 16,  189, 217, 89,
        79, 140, 38,  174, 159, 6,   178, 38, 163, 186, 161, 251, 166, 99,  251},
       {7842, 2985, 1033, 4297, 474,  5959, 6723, 396,  9095, 6962, 6099, 6266, 9578, 248,  7519,
        865,  3064, 3319, 2050, 4131, 7672, 5742, 8496, 5912, 8696, 4210, 7683, 1870, 9762, 6117},
       {23, 7,  32, 10, 18, 26, 37, 28, 14, 26, 22, 39, 10, 24, 25,
        24, 16, 10, 14, 24, 35, 15, 8,  10, 39, 30, 7,  20, 27, 21},
       7154209085798,
       148951.99931798},
      {"b33_17",
       {999999999999, 844000310000, 392000296000, 196000784000, 740000721000, 571000677000,
        302000112000, 957000027000, 272000393000, 852000764000, 447000258000, 898000513000,
        839000325000, 673000866000, 718000967000, 759000411000, 158000564000, 81000143000,
        850000810000, 914000201000, 172000903000, 740000545000, 590000821000, 996000702000,
        233000338000, 570000126000, 921000732000, 672000070000, 334000419000, 101000519000,
        980000879000, 503000655000, 632000145000},
       {214, 264, 177, 14,  226, 195, 297, 31,  186, 30,  249, 196, 7,  212, 127, 64, 290,
        114, 132, 274, 189, 34,  141, 37,  146, 103, 289, 277, 288, 71, 133, 162, 183},
       {5324, 2897, 5540, 1641, 9519, 9575, 4565, 5590, 259,  929,  5801,
        414,  7753, 4564, 7862, 984,  3348, 5175, 4328, 1329, 8044, 438,
        9343, 8705, 2367, 6702, 8044, 9768, 6515, 3102, 3305, 4219, 2570},
       {12, 18, 8,  39, 24, 25, 25, 8,  15, 31, 10, 24, 21, 30, 35, 9, 39,
        10, 39, 20, 19, 39, 21, 15, 23, 8,  36, 30, 36, 19, 40, 31, 38},
       8759168197238,
       169626.050568522},
      {"b35_29",
       {999999999999, 786000134000, 783000348000, 903000157000, 310000442000, 276000580000,
        81000765000,  556000773000, 901000951000, 837000280000, 686000375000, 842000734000,
        959000599000, 971000768000, 117000373000, 26000978000,  544000011000, 116000739000,
        525000383000, 766000025000, 367000691000, 526000052000, 41000240000,  350000080000,
        178000348000, 186000578000, 93000489000,  884000369000, 103000301000, 182000590000,
        96000690000,  949000133000, 576000748000, 860000451000, 852000507000},
       {170, 207, 204, 23,  140, 238, 262, 289, 28, 63, 177, 285, 247, 55, 42,  198, 212, 106,
        231, 203, 8,   137, 117, 131, 93,  14,  45, 53, 64,  94,  17,  70, 253, 10,  243},
       {8352, 2807, 8806, 4887, 9048, 7341, 6582, 978,  6485, 8656, 4618, 8943,
        8377, 2880, 5722, 8024, 4851, 8230, 1708, 5738, 9051, 1499, 9922, 9325,
        5853, 7631, 6326, 159,  7498, 7627, 1789, 3934, 6198, 8905, 2755},
       {34, 11, 20, 24, 12, 20, 32, 8,  31, 27, 34, 40, 6,  16, 11, 36, 25, 37,
        11, 38, 20, 39, 33, 20, 14, 18, 30, 18, 21, 19, 39, 37, 30, 33, 17},
       6197988011878,
       184002.57269756},
  };
}

// Models whose rows hold numbers a million and more apart, as users write them (money in cents,
// weights in grams): knapsacks of 24 and 54 items and budgets of 30 to 35 projects, in both
// senses. The window's solve is held to these; they reach the search in units near 1.
inline std::vector<BigMCase> wide_row_cases() {
  std::vector<BigMCase> cases;
  for (bool maximize : {false, true}) {
    const Sense sense{maximize};
    for (int items : {24, 54}) {
      const Knapsack k{items};
      cases.push_back({"a knapsack of " + std::to_string(items) + " items, " + sense.name(),
                       k.model(sense), sense.optimum(k.least_cost()), maximize});
    }
    for (const BudgetInCents& b : budgets_in_cents())
      cases.push_back({"a budget in cents, " + b.name + ", " + sense.name(), b.model(sense),
                       sense.optimum(-b.optimum), maximize});
  }
  return cases;
}

inline const std::vector<double>& big_m_numbers() {
  static const std::vector<double> numbers = {1e4, 1e7, 1e9, 1e12, 1e16, 1e18};
  return numbers;
}

// Every family at every big number in both senses.
inline std::vector<BigMCase> big_m_cases() {
  std::vector<BigMCase> cases;
  auto add = [&](const std::string& family, double big_m, Sense sense, std::string model,
                 double optimum) {
    char m[16];
    std::snprintf(m, sizeof m, "%g", big_m);
    cases.push_back(
        {family + ", " + m + ", " + sense.name(), std::move(model), optimum, sense.maximize});
  };
  const Plants plants;
  const LotSizing lots;
  const Kitchens kitchens;
  const Presses presses;
  const Pumps pumps;
  const double profit = plants.best_profit(), lot_cost = lots.least_cost(),
               press_cost = presses.least_cost(), pump_cost = pumps.least_cost();
  for (double big_m : big_m_numbers())
    for (bool maximize : {false, true}) {
      const Sense sense{maximize};
      add("plant opening", big_m, sense, plants.model(big_m, maximize),
          maximize ? profit : -profit);
      add("lot sizing", big_m, sense, lots.model(big_m, sense), sense.optimum(lot_cost));
      add("three-oven kitchens", big_m, sense, kitchens.model(big_m, sense, false),
          sense.optimum(kitchens.least_cost(false)));
      add("kitchens beside a free column", big_m, sense, kitchens.model(big_m, sense, true),
          sense.optimum(kitchens.least_cost(true)));
      add("presses under a budget", big_m, sense, presses.model(big_m, sense),
          sense.optimum(press_cost));
      add("pumps with a boost", big_m, sense, pumps.model(big_m, sense), sense.optimum(pump_cost));
      const WideColumn with_switch{"dvar boolean k;", 1};
      add("a switch beside a wide column", big_m, sense, with_switch.model(big_m, sense),
          with_switch.optimum(big_m, sense));
      const WideColumn with_count{"dvar int k in 0..5;", 1};
      add("a count beside a wide column", big_m, sense, with_count.model(big_m, sense),
          with_count.optimum(big_m, sense));
      for (bool at_most : {true, false}) {
        const SwitchLink link{at_most};
        if (big_m <= 1e15)  // past 1e15 the constant added to M is lost to its rounding
          add(at_most ? "a switch link at most c + M(1-y)" : "a switch link at least c - M(1-y)",
              big_m, sense, link.model(big_m, sense), sense.optimum(link.least_cost()));
      }
      if (big_m <= 1e16) {  // a reaches 100 M: 1e18 at most, below the solvers' infinity
        const WideColumn cheap{"dvar boolean k;", 0.01};
        add("a switch beside a hundredfold column", big_m, sense, cheap.model(big_m, sense),
            cheap.optimum(big_m, sense));
      }
    }
  for (double big_m : {1e6, 1e14, 1e15})  // the link's own numbers beside the table's
    for (bool maximize : {false, true})
      for (bool at_most : {true, false}) {
        const Sense sense{maximize};
        const SwitchLink link{at_most};
        add(at_most ? "a switch link at most c + M(1-y)" : "a switch link at least c - M(1-y)",
            big_m, sense, link.model(big_m, sense), sense.optimum(link.least_cost()));
      }
  return cases;
}

}  // namespace core_test
