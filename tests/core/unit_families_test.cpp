// The families in practitioners' units: each model is what its family says (integer columns
// alone, rows of bytes, cents or nanoseconds, whole numbers), its text states the same model
// exactly, and the exact reference's search for whole-number models gives the enumeration's
// answer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "differential.hpp"
#include "exact_reference.hpp"
#include "unit_families.hpp"

namespace {

using core_test::Family;
using core_test::SmallModel;

constexpr std::uint64_t kFamilySeeds = 200;

struct FamilyCase {
  const char* name;
  Family family;
};

const FamilyCase kFamilies[] = {
    {"racks", Family::racks}, {"knapsacks", Family::knapsacks}, {"covering", Family::covering}};

// The number of assignments the enumeration would try.
double assignments(const SmallModel& m) {
  double count = 1;
  for (const core_test::SmallColumn& c : m.cols) count *= c.ub - c.lb + 1;
  return count;
}

TEST(UnitFamilies, EachModelIsWholeIntegerRowsInBigUnits) {
  for (const FamilyCase& f : kFamilies) {
    std::set<bool> senses;
    for (std::uint64_t seed = 1; seed <= kFamilySeeds; ++seed) {
      const SmallModel m = core_test::unit_model(seed, f.family);
      SCOPED_TRACE(std::string(f.name) + " seed " + std::to_string(seed));
      senses.insert(m.maximize);
      for (const core_test::SmallColumn& c : m.cols) {
        EXPECT_TRUE(c.integer) << c.name;
        EXPECT_TRUE(std::isfinite(c.lb) && std::isfinite(c.ub)) << c.name;
      }
      bool big_row = false;
      for (const core_test::SmallRow& r : m.rows) {
        double largest = 0;
        for (const core_test::SmallTerm& t : r.terms) {
          EXPECT_EQ(t.coef, std::floor(t.coef)) << r.name;
          largest = std::max(largest, std::fabs(t.coef));
        }
        if (largest == 1) continue;  // a row that counts: once, most
        big_row = true;
        EXPECT_GE(largest, 1e9) << r.name;
        EXPECT_LT(largest, 1e16) << r.name;
      }
      EXPECT_TRUE(big_row);
    }
    // racks are minimised and maximised; the other two have a sense each
    EXPECT_EQ(senses.size(), f.family == Family::racks ? 2u : 1u) << f.name;
  }
}

TEST(UnitFamilies, TextReadsBackAsTheSameModel) {
  for (const FamilyCase& f : kFamilies) {
    for (std::uint64_t seed = 1; seed <= 40; ++seed) {
      const SmallModel m = core_test::unit_model(seed, f.family);
      SCOPED_TRACE(std::string(f.name) + " seed " + std::to_string(seed));
      const SmallModel back = core_test::small_model_of(core_test::model_text(m));
      ASSERT_EQ(back.cols.size(), m.cols.size());
      for (size_t j = 0; j < m.cols.size(); ++j) {
        EXPECT_EQ(back.cols[j].name, m.cols[j].name);
        EXPECT_EQ(back.cols[j].integer, m.cols[j].integer);
        EXPECT_EQ(back.cols[j].lb, m.cols[j].lb);
        EXPECT_EQ(back.cols[j].ub, m.cols[j].ub);
        EXPECT_EQ(back.obj[j], m.obj[j]);
      }
      EXPECT_EQ(back.maximize, m.maximize);
      ASSERT_EQ(back.rows.size(), m.rows.size());
      for (size_t r = 0; r < m.rows.size(); ++r) {
        EXPECT_EQ(back.rows[r].lb, m.rows[r].lb) << m.rows[r].name;
        EXPECT_EQ(back.rows[r].ub, m.rows[r].ub) << m.rows[r].name;
        ASSERT_EQ(back.rows[r].terms.size(), m.rows[r].terms.size()) << m.rows[r].name;
        for (size_t k = 0; k < m.rows[r].terms.size(); ++k) {
          EXPECT_EQ(back.rows[r].terms[k].col, m.rows[r].terms[k].col) << m.rows[r].name;
          EXPECT_EQ(back.rows[r].terms[k].coef, m.rows[r].terms[k].coef) << m.rows[r].name;
        }
      }
    }
  }
}

// A continuous column that no row holds, fixed at 0 and costless, changes no answer but sends
// the model to the enumeration, which tries every assignment: the two must agree. Each column
// keeps two values at most, so that the enumeration ends in time.
TEST(UnitFamilies, WholeNumberSearchGivesTheEnumerationsAnswer) {
  for (const FamilyCase& f : kFamilies) {
    std::set<std::string> statuses;
    for (std::uint64_t seed = 1; seed <= 100; ++seed) {
      SmallModel m = core_test::unit_model(seed, f.family);
      for (core_test::SmallColumn& c : m.cols) c.ub = std::min(c.ub, c.lb + 1);
      if (assignments(m) > 2048) continue;
      SCOPED_TRACE(std::string(f.name) + " seed " + std::to_string(seed));
      SmallModel enumerated = m;
      enumerated.cols.push_back({"nothing", false, 0, 0});
      enumerated.obj.push_back(0);
      const core_test::ExactAnswer searched = core_test::exact_answer(m);
      const core_test::ExactAnswer every = core_test::exact_answer(enumerated);
      statuses.insert(searched.status);
      ASSERT_EQ(searched.status, every.status);
      if (searched.status != "optimal") continue;
      EXPECT_EQ(searched.optimum_text, every.optimum_text);
      EXPECT_EQ(searched.optimum, every.optimum);
      EXPECT_EQ(core_test::point_fit(m, searched.point), core_test::PointFit::holds);
      EXPECT_EQ(core_test::exact_objective(m, searched.point), searched.optimum);
    }
    EXPECT_TRUE(statuses.count("optimal")) << f.name;
  }
}

}  // namespace
