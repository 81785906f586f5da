// The exact reference and the random models it judges: answers worked out by hand, and the
// model text stating exactly the model the reference solves.
#include <gtest/gtest.h>

#include "differential.hpp"

namespace {

struct KnownAnswer {
  const char* what;
  const char* model;
  const char* status;
  const char* optimum;  // exact, for "optimal"
};

// Models whose answers are seen without a solver, several of them once answered wrongly.
TEST(ExactReference, AnswersWorkedOutByHand) {
  const KnownAnswer cases[] = {
      {"a column in no row makes the objective unbounded",
       "dvar float+ y; dvar float w in 0..16; dvar float n in 2..4; dvar int k in 0..1;\n"
       "maximize y + w; subject to { r1: 10*w + 4*n <= 100; r2: k <= 1; }",
       "unbounded", ""},
      {"unbounded along a steep row",
       "dvar float+ y1; dvar float+ y2; dvar boolean b; maximize y1;\n"
       "subject to { r0: -1.5*y2 + 2.5e11*y1 >= 7.49999999999999e17; r1: y2 <= 11; r2: b <= 1; }",
       "unbounded", ""},
      {"an optimum of 1.6e19",
       "dvar int k1 in 0..2; dvar float z0; maximize 8*z0;\n"
       "subject to { r0: z0 - 8*k1 >= 1; r1: z0 - 1e18*k1 <= 31; }",
       "optimal", "16000000000000000248"},
      {"big-M link, M = 1e15",
       "dvar float+ x; dvar boolean y; maximize x + 200*y;\n"
       "subject to { cap: x <= 100; link: x <= 5 + 1e15*(1-y); }",
       "optimal", "205"},
      {"three big rows, optimum at the top of each",
       "dvar int n0 in 1..7; dvar boolean b1; dvar boolean b2; dvar float w0 in 0..1;\n"
       "maximize -0.5*n0 + 6*b2; subject to {\n"
       "  r0: 3e17*n0 - 5*b1 - 6*b2 >= 1.199999999999999e18;\n"
       "  r1: w0 + 1e6*b1 == 1000001; r3: 1e12*w0 + 0.25*b2 <= 1000000000001; }",
       "optimal", "4"},
      {"a ranged row with equal bounds",
       "dvar boolean b4; dvar float+ y0; maximize -8*b4;\n"
       "subject to { r0: -9e17 <= -7*b4 - 3e4*y0 <= -9e17; }",
       "optimal", "0"},
      {"y0 as high as the integers let it",
       "dvar int n0 in -1..5; dvar int n2 in -3..-2; dvar float+ y0; maximize 2.5*y0;\n"
       "subject to { r0: 3e14*y0 + 7*n0 >= 2099999999999000.5;\n"
       "  r2: 1e15*n0 - 2*n2 - 2.5*y0 >= -1011.5; }",
       "optimal", "10000000000002035/2"},
      {"no integer assignment meets the rows",
       "dvar boolean a; dvar boolean b; dvar float+ y; minimize y;\n"
       "subject to { r: a + b + y <= -1; }",
       "infeasible", ""},
      {"a free column held from both sides",
       "dvar float z; dvar int n in -3..3; minimize z;\n"
       "subject to { r0: z - 2*n >= 1; r1: 3*z + n >= -7.5; }",
       "optimal", "-11/6"},
  };
  for (const KnownAnswer& c : cases) {
    const core_test::ExactAnswer a = core_test::exact_answer(core_test::small_model_of(c.model));
    EXPECT_EQ(a.status, c.status) << c.what;
    if (a.status == "optimal") {
      EXPECT_EQ(a.optimum_text, c.optimum) << c.what;
    }
  }
}

// A random model's text, read back by the modelling core, is the model the reference solves,
// number for number; and its exact optimal point holds exactly.
TEST(ExactReference, RandomModelTextIsTheModel) {
  for (std::uint64_t seed = 1; seed <= 200; ++seed) {
    const core_test::SmallModel m = core_test::random_model(seed);
    const std::string text = core_test::model_text(m);
    const core_test::SmallModel read = core_test::small_model_of(text);
    ASSERT_EQ(read.cols.size(), m.cols.size()) << text;
    ASSERT_EQ(read.rows.size(), m.rows.size()) << text;
    EXPECT_EQ(read.maximize, m.maximize);
    for (size_t j = 0; j < m.cols.size(); ++j) {
      EXPECT_EQ(read.cols[j].name, m.cols[j].name) << text;
      EXPECT_EQ(read.cols[j].integer, m.cols[j].integer) << text;
      EXPECT_EQ(read.cols[j].lb, m.cols[j].lb) << text;
      EXPECT_EQ(read.cols[j].ub, m.cols[j].ub) << text;
      EXPECT_EQ(read.obj[j], m.obj[j]) << text;
    }
    for (size_t r = 0; r < m.rows.size(); ++r) {
      EXPECT_EQ(read.rows[r].lb, m.rows[r].lb) << text;
      EXPECT_EQ(read.rows[r].ub, m.rows[r].ub) << text;
      ASSERT_EQ(read.rows[r].terms.size(), m.rows[r].terms.size()) << text;
      for (size_t k = 0; k < m.rows[r].terms.size(); ++k) {
        EXPECT_EQ(read.rows[r].terms[k].col, m.rows[r].terms[k].col) << text;
        EXPECT_EQ(read.rows[r].terms[k].coef, m.rows[r].terms[k].coef) << text;
      }
    }
    const core_test::ExactAnswer a = core_test::exact_answer(m);
    if (a.status != "optimal") continue;
    // the point is rounded to doubles: it holds exactly where its values are exact
    EXPECT_NE(core_test::point_fit(m, a.point), core_test::PointFit::breaks) << text;
  }
}

}  // namespace
