// The window's answers to big-M models, each held to an optimum computed without a solver: an
// "optimal" is the optimum, a "feasible" point holds and is no better than it, and a model with
// a point is never called infeasible or unbounded, nor answered with an error.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "big_m_families.hpp"
#include "core_test_util.hpp"
#include "printed_point.hpp"

using nlohmann::ordered_json;

namespace {

// What is wrong with the window's answer `r` to `model` (with `data`), whose optimum is
// `optimum`; "" for nothing. `maximize` is the model's sense.
std::string answer_fault(const std::string& model, double optimum, bool maximize,
                         const ordered_json& r, const std::string& data = "") {
  const std::string status = r.value("status", "");
  const std::string said = status + " (" + r.value("message", "") + ")";
  if (status != "optimal" && status != "feasible") return "answered " + said;
  const std::string breaks = core_test::printed_point_breaks(model, r, data);
  if (!breaks.empty()) return status + " with a point that breaks " + breaks;
  const double objective = r["objective_value"].get<double>();
  const double room = 1e-9 * std::max(1.0, std::fabs(optimum));
  if (status == "optimal" && std::fabs(objective - optimum) > room)
    return "optimal " + core_test::rir_number(objective) + " where the optimum is " +
           core_test::rir_number(optimum);
  // an optimum is proved only where the bound the solver proved meets it
  const ordered_json& bound = r["stats"]["best_bound"];
  if (status == "optimal" && (!bound.is_number() || std::fabs(bound.get<double>() - objective) >
                                                        1e-9 * std::max(1.0, std::fabs(objective))))
    return "optimal " + core_test::rir_number(objective) + " with the bound " + bound.dump();
  const bool better = maximize ? objective > optimum + room : objective < optimum - room;
  if (better)
    return "feasible " + core_test::rir_number(objective) + " past the optimum " +
           core_test::rir_number(optimum);
  return "";
}

}  // namespace

// Every family at every big number, minimized and maximized, and the models once answered
// wrongly. The statuses given are counted, so that a change that answers fewer of them
// "optimal" shows in the log.
TEST(BigMWindow, EveryFamilyAtEveryBigNumber) {
  std::map<std::string, int> statuses;
  std::vector<core_test::BigMCase> cases = core_test::big_m_cases();
  for (core_test::BigMCase& c : core_test::big_m_repros()) cases.push_back(std::move(c));
  for (const core_test::BigMCase& c : cases) {
    ordered_json r = core_test::solve_text_in_child(c.model, "", core_test::kHangSeconds);
    ++statuses[r.value("status", "")];
    EXPECT_EQ(answer_fault(c.model, c.optimum, c.maximize, r), "") << c.name;
  }
  for (const auto& [status, count] : statuses) std::printf("%s: %d\n", status.c_str(), count);
}

// Money in cents and weights near 1e6 beside a column of plain size: each is "optimal" at its
// optimum, as it is when written in units near 1.
TEST(BigMWindow, RowsWithNumbersFarApartAreOptimal) {
  for (const core_test::BigMCase& c : core_test::wide_row_cases()) {
    ordered_json r = core_test::solve_text_in_child(c.model, "", core_test::kHangSeconds);
    EXPECT_EQ(answer_fault(c.model, c.optimum, c.maximize, r), "") << c.name;
    EXPECT_EQ(r.value("status", ""), "optimal") << c.name;
  }
}

// Plans as their planners write them, each "optimal" at the optimum found on the same model in
// units near 1: data sets on racks in bytes (once "optimal" at almost twice the optimum, where
// cuts from rows of 1e12 to 4.5e15 passed it), a knapsack in cents, a big-M model beside 61
// columns that rows fix (once "feasible"), and knapsacks of weights near 1e6 beside a slack in
// 0..1 (once "feasible", or proved only by the exact search at many times the cost).
TEST(BigMWindow, PlansInBytesAndCentsAreOptimal) {
  struct Case {
    const char* model;
    const char* data;
    double optimum;
    bool maximize;
  };
  const Case cases[] = {
      {"rack.mod", "rack10.dat", 6902, false},   {"rack.mod", "rack6.dat", 6348, false},
      {"knap.mod", "knap40.dat", 1231355, true}, {"fixed_ints.mod", "fixed_ints.dat", -4, true},
      {"edge25.mod", "edge25.dat", 879, true},   {"edge55.mod", "edge55.dat", 2159, true},
      {"edge55.mod", "edge55b.dat", 1927, true},
  };
  const std::string folder = std::string(CORVANE_SOURCE_DIR) + "/tests/core/units/";
  for (const Case& c : cases) {
    const std::string model = core_test::read_file(folder + c.model);
    const std::string data = core_test::read_file(folder + c.data);
    ordered_json r = core_test::solve_text_in_child(model, data, core_test::kHangSeconds);
    EXPECT_EQ(answer_fault(model, c.optimum, c.maximize, r, data), "") << c.data;
    EXPECT_EQ(r.value("status", ""), "optimal") << c.data << ": " << r.value("message", "");
  }
}

// A point the solve cannot prove optimal names the row that kept the proof from it, with its
// amounts as written: here cuts from r1, 9e4 beside 0.25 over integers, prove nothing, and past
// the exact search's size (61 columns in no row) a search without them proves no bound either.
TEST(BigMWindow, AFeasiblePointNamesTheRowThatKeptItsProof) {
  const std::string model =
      "dvar boolean b0; dvar int+ k1; dvar int+ k2; dvar boolean b3; dvar int+ k4; dvar float z5;\n"
      "dvar float pad[1..61] in 0..1;\n"
      "minimize 4*k1 - 2.5*b3 + 0.5*k4 - 5*z5;\n"
      "subject to {\n"
      "  r0: -7*z5 == 0;\n"
      "  r1: -9e+04*k1 - 0.25*b0 <= -0.25;\n"
      "  r2: -2*k4 - 5*z5 - 8*b0 + 4*b3 >= -3e+01;\n"
      "  r3: -0.25 <= -0.25*k1 <= 0;\n"
      "  r4: -8*b3 + 3*k2 + 4*k1 + 0.5*b0 == 0.5;\n"
      "  cap1: 1*k1 <= 2; cap2: 1*k2 <= 1; cap4: 1*k4 <= 4;\n"
      "}\n";
  ordered_json r = core_test::solve_text_in_child(model, "", core_test::kHangSeconds);
  EXPECT_EQ(answer_fault(model, 0, false, r), "");
  if (r.value("status", "") == "optimal") return;  // proved after all: nothing to name
  EXPECT_NE(r.value("message", "")
                .find("the amounts of the integer variables in 'r1' (line 6) "
                      "run from 0.25 to 90000"),
            std::string::npos)
      << r.value("message", "");
}

// A point whose proof the solver's search did not give says why: that search called the model
// infeasible or ended without a point that holds, and where the program's own search ran after
// it and stopped, that too, with the row whose numbers put the search in doubt, as written. Each
// model is past the exact search's size (61 columns in no row); the second is unbounded, which
// neither search could tell.
TEST(BigMWindow, AFeasiblePointSaysWhyTheSolversSearchGaveNoBound) {
  struct Case {
    std::string name;
    std::string model;
    std::string reason;  // part of the message
  };
  const std::string pad = "dvar float pad[1..61] in 0..1;\n";
  const std::vector<Case> cases = {
      {"a row of 1e17 beside 5 (optimum 11)",
       "dvar boolean b0; dvar int n1 in -3..-2; dvar int+ k2; dvar boolean b3; dvar int+ k4;\n"
       "dvar boolean b5; dvar float w6 in -2..1;\n" +
           pad +
           "maximize -8*n1 - 1*b3 - 6*k4 - 0.25*b5;\n"
           "subject to {\n"
           "  r0: 1e+17*k2 + 1e+06*b3 + 5*n1 + 9*b5 >= 5e+17;\n"
           "  r1: 1.5*k4 - 6*k2 >= -28;\n"
           "  r2: -6*b3 + 0.5*k4 - 2.5e+05*b0 <= -249998;\n"
           "  r3: 2*k4 + 1.5*b3 <= 8;\n"
           "  cap2: 1*k2 <= 6; cap4: 1*k4 <= 4;\n"
           "}\n",
       ": the solver's search ended without a point that holds, so no bound of that search "
       "counts."},
      {"unbounded, with a row of 2.5e16 beside 1",
       "dvar int+ k0; dvar int+ k1; dvar float z2; dvar float z3; dvar float z4;\n" + pad +
           "minimize -3*z2 + 7*z3 + 1*z4;\n"
           "subject to {\n"
           "  r0: 5*k0 <= 1e+01;\n"
           "  r1: 0.25*k0 - 0.25*z2 <= 17.5;\n"
           "  r2: -7*k0 - 2.5*k1 - 2.5e+16*z4 + 1*z3 >= -5e+16;\n"
           "  r3: 2.5e+14*k0 + 6*z3 <= -6;\n"
           "  cap0: 1*k0 <= 1; cap1: 1*k1 <= 1;\n"
           "}\n",
       ": the solver's search ended without a point that holds, so no bound of that search "
       "counts, and the program's own search stopped before proving one; the numbers of 'r2' "
       "(line 7) run from 1 to 5e+16, 5e+16 times apart, too far apart for the solver's "
       "tolerances to be trusted there"},
  };
  for (const auto& c : cases) {
    ordered_json r = core_test::solve_text_in_child(c.model, "", core_test::kHangSeconds);
    EXPECT_EQ(core_test::printed_point_breaks(c.model, r), "") << c.name;
    if (r.value("status", "") == "optimal") continue;  // proved after all: no reason to give
    EXPECT_EQ(r.value("status", ""), "feasible") << c.name;
    EXPECT_NE(r.value("message", "").find(c.reason), std::string::npos) << c.name << "\n"
                                                                        << r.value("message", "");
  }
}

// Models once answered wrongly only past the exact search's size: each with 61 costless columns
// in no row added, which cannot change its answer. Without them each is decided in fractions.
TEST(BigMWindow, PaddedPastTheExactSearchEachIsRight) {
  const std::string pad = "dvar float pad[1..61] in 0..1;\n";
  const std::vector<core_test::BigMCase> cases = {
      {"infeasible for a feasible model",
       "dvar int+ k0; dvar int n1 in 0..3; dvar boolean b2; dvar float w0 in 2..22;\n"
       "dvar float w1 in 0..5; dvar float z2; maximize 0; subject to {\n"
       "  r0: 6999999981 <= -1*w0 + 7e9*b2 <= 6999999986;\n"
       "  r1: -50000001000 <= 1e10*z2 - 5*n1 <= -49999999995;\n"
       "  r2: 1*z2 - 1e10*k0 - 1*w0 == -10000000024;\n"
       "  r3: 20 <= 5*k0 - 4*n1 + 7*b2 + 4*w1 <= 20; cap_k0: 1*k0 <= 5; }\n",
       0, true},
      {"optimal short beside a row of 7e14",
       "dvar int+ k0; dvar float+ y0; minimize -1*k0; subject to {\n"
       "  r1: 1399999999998760 <= 7e14*k0 - 6*y0 <= 1400000000000760;\n"
       "  r2: -2*k0 - 2*y0 <= -54; cap_k0: -1*k0 >= -3; }\n",
       -3, false},
      {"a ranged row with equal bounds at -9e17",
       "dvar boolean b4; dvar float+ y0; maximize -8*b4;\n"
       "subject to { r0: -9e17 <= -7*b4 - 3e4*y0 <= -9e17; }\n",
       0, true},
      {"optimal where a better point holds within the tolerance",
       "dvar int n0 in 0..4; dvar int n1 in -1..3; dvar float w0 in 0..100; dvar float+ y1;\n"
       "maximize 3*y1; subject to { r1: 1*y1 - 7e4*n1 - 1*w0 == 6999938;\n"
       "  r2: 69000000000013 <= 1e12*w0 + 3*n0 - 4*n1 <= 69000000000014; }\n",
       21630021, true},
      {"an error on a bounded model CBC calls unbounded",
       "dvar int n1 in -2..3; dvar int+ k2; dvar float+ y2; minimize -8*y2; subject to {\n"
       "  r0: -0.5*k2 + 9*y2 >= 359;\n"
       "  r2: 1.9999999799999997e17 <= -1*y2 + 1e9*n1 + 1e17*k2 <= 1.9999999800000096e17;\n"
       "  cap_k2: 1*k2 <= 5; }\n",
       -2.40000004e18, false},
      {"optimal short where a count's step moves a row by less than CLP's tolerance",
       "dvar boolean b0; dvar boolean b1; dvar int n2 in -1..2; dvar int+ k3; dvar int n4 in "
       "-2..3;\n"
       "dvar float z5; dvar float z6; dvar float+ y7; dvar float+ y8;\n"
       "maximize 1.5*b0 + 1*b1 + 2*z5 + 8*z6 + 0.5*y8; subject to {\n"
       "  r0: 1e+06*z6 + 2.5e+08*n2 <= -248499998;\n"
       "  r1: -4*k3 + 1e+12*z5 + 9*n4 == -1999999999995;\n"
       "  r2: 7*k3 - 2.5e+08*y8 + 6*n2 >= -1249999981; cap3: 1*k3 <= 1; }\n",
       6500007982027.0 / 500000000000.0, true},
  };
  for (const core_test::BigMCase& c : cases) {
    const std::string model = pad + c.model;
    ordered_json r = core_test::solve_text_in_child(model, "", core_test::kHangSeconds);
    EXPECT_EQ(answer_fault(model, c.optimum, c.maximize, r), "") << c.name;
  }
}

// Answers a user was given wrongly: "infeasible" for models with a point, "optimal" 199997 times
// its objective away from the bound the solver itself proved, "optimal" beside a free column, an
// error where every slow press is the plain answer.
TEST(BigMWindow, AnswersOnceGivenWrongly) {
  const core_test::Kitchens kitchens;
  const core_test::Presses presses;
  const std::vector<core_test::BigMCase> cases = {
      {"a switch beside a column up to 1e16",
       "dvar float+ a; dvar boolean k; maximize a + k; subject to { r: a + k <= 1e16; }", 1e16,
       true},
      {"a count from 0 to 5 beside a column up to 1e17",
       "dvar float+ a; dvar int k in 0..5; maximize a + k; subject to { r: a + k <= 1e17; }", 1e17,
       true},
      {"a switch beside a hundredfold column up to 1e15",
       "dvar float+ a; dvar boolean k; maximize a + k;\n"
       "subject to { r: 0.01 * a + k <= 1e15; }",
       1e17, true},
      {"fees with a count from 0 to 5",
       "dvar float+ a;\ndvar float+ h;\ndvar int k in 0..5;\nmaximize 0.7 * a + 1.3 * h + k;\n"
       "subject to {\n  fees: 0.03 * a + 0.05 * h + 0.08 * k <= 9e18;\n"
       "  mix: a - 2 * h == 0;\n  kk: k <= 5;\n}\n",
       2.7 * 9e18 / 0.11, true},
      {"kitchens beside a free column, 1e16", kitchens.model(1e16, core_test::Sense{false}, true),
       1843.2, false},
      {"presses under a budget, 1e9", presses.model(1e9, core_test::Sense{false}), 1788, false},
      {"wells with a spare of their own, 1e12", core_test::wells_with_spare(1e12),
       core_test::kWellsLeastCost, false},
      {"wells with a spare of their own, 1e16", core_test::wells_with_spare(1e16),
       core_test::kWellsLeastCost, false},
  };
  for (const core_test::BigMCase& c : cases) {
    ordered_json r = core_test::solve_text_in_child(c.model, "", core_test::kHangSeconds);
    EXPECT_EQ(r["status"], "optimal") << c.name << "\n" << r.dump();
    EXPECT_EQ(answer_fault(c.model, c.optimum, c.maximize, r), "") << c.name;
  }
}

// An integer column's value past 2^63 is printed as the whole number it is.
TEST(BigMWindow, IntegersPastLongLongPrintWhole) {
  ordered_json r = core_test::solve_text_in_child(
      "dvar int+ n; maximize n; subject to { r: n <= 1.25e19; }", "", core_test::kHangSeconds);
  ASSERT_EQ(r["status"], "optimal") << r.dump();
  EXPECT_EQ(r["solution"]["n"].dump(), "12500000000000000000");
  EXPECT_EQ(r["objective_value"].get<double>(), 1.25e19);
}

// Models whose word was once wrong though no optimum is in question: an objective column in no
// row, and a steep row that a column climbs without limit, were called infeasible and optimal.
TEST(BigMWindow, UnboundedModelsOnceCalledOtherwise) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"dvar float+ y; dvar float w in 0..16; dvar float n in 2..4;\n"
       "maximize y + w; subject to { r1: 10*w + 4*n <= 100; }\n",
       "unbounded"},
      {"dvar float+ y1; dvar float+ y2; maximize y1;\n"
       "subject to { r0: -1.5*y2 + 2.5e11*y1 >= 7.49999999999999e17; r1: y2 <= 11; }\n",
       "unbounded"},
      {"dvar float+ y; dvar boolean b; dvar float w in 0..16;\n"
       "maximize y + w - b; subject to { r1: 10*w + 4*b <= 100; }\n",
       "unbounded"},
  };
  for (const auto& [model, status] : cases) {
    ordered_json r = core_test::solve_text_in_child(model, "", core_test::kHangSeconds);
    EXPECT_EQ(r.value("status", ""), status) << model << "\n" << r.dump();
    EXPECT_EQ(r.value("message", ""),
              "The model is unbounded: the objective can improve without limit.")
        << model;
  }
}

// Past the size the exact search takes, an "infeasible" of the solvers that no proof confirms is
// not printed: here r1 needs w6 >= 4.4e-16 with k1 at 1, beside a bound of 9e16 on w6, and with
// k1 at 0 the model has points and y4, in no row, grows without limit. The certificate's own
// search, which settles in fractions what floating point leaves unproved, finds such a point.
TEST(BigMWindow, AnInfeasibleNoProofConfirmsIsNotPrinted) {
  const std::string model =
      "dvar int+ k0; dvar int+ k1; dvar int n2 in 0..4; dvar boolean b3; dvar float+ y4;\n"
      "dvar float z5; dvar float w6 in -2..9e+16; dvar float pad[1..61] in 0..1;\n"
      "maximize 0.5*k0 - 7*k1 - 5*n2 + 8*b3 + 8*y4 - 1*z5;\n"
      "subject to {\n"
      "  r0: 2.5*n2 + 3*b3 - 2*w6 + 4*k0 <= 15.5;\n"
      "  r1: 9e+13*k1 + 9e+15*w6 >= 90000000000004;\n"
      "  r2: -7*k1 >= -7;\n"
      "  cap0: 1*k0 <= 4;\n"
      "  cap1: 1*k1 <= 6;\n"
      "}\n";
  ordered_json r = core_test::solve_text_in_child(model, "", core_test::kHangSeconds);
  EXPECT_EQ(r.value("status", ""), "unbounded") << r.dump();
  EXPECT_EQ(r.value("message", ""),
            "The model is unbounded: the objective can improve without limit.");
}

// 0.1 + 0.2 is not 0.3 in doubles, so the exact search finds no point; the point that holds
// within the tolerance answers, as it does where no row's numbers lie far apart.
TEST(BigMWindow, APointWithinToleranceAnswersWhereOnlyTheDoublesDigitsFail) {
  ordered_json r = core_test::solve_text_in_child(
      "dvar float x in 0.1..0.1; dvar float y in 0.2..0.2; dvar boolean b; dvar float+ z;\n"
      "maximize z; subject to { s: x + y == 0.3; link: z <= 1e9 * b; }\n",
      "", core_test::kHangSeconds);
  EXPECT_EQ(r.value("status", ""), "optimal") << r.dump();
  EXPECT_EQ(r.value("objective_value", 0.0), 1e9) << r.dump();
}
