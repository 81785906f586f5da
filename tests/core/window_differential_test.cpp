// The window's solve on random small models, each held to the exact reference: no status the
// reference contradicts, no point that breaks a row, no crash. The table of outcomes is printed.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "core_test_util.hpp"
#include "differential.hpp"

namespace {

// The first seeds the differential command runs; tools/... runs thousands more.
constexpr std::uint64_t kSeeds = 300;

// Solves each seed's model, drawn as `options` says, in a child process and holds it to the
// exact reference.
void judge_seeds(const std::vector<std::uint64_t>& seeds,
                 const core_test::DrawOptions& options = {}) {
  core_test::OutcomeTable table;
  for (std::uint64_t seed : seeds) {
    const core_test::SmallModel m = core_test::random_model(seed, options);
    const core_test::ExactAnswer ref = core_test::exact_answer(m);
    const std::string text = core_test::model_text(m);
    const auto r = core_test::solve_text_in_child(text, "", core_test::kHangSeconds);
    const core_test::Judgement j = core_test::judge_answer(m, ref, r);
    table.add(seed, j);
    EXPECT_FALSE(j.wrong) << "seed " << seed << ": " << j.detail << "\n" << text;
  }
  std::printf("%s", table.text().c_str());
}

TEST(WindowDifferential, FixedSeeds) {
  std::vector<std::uint64_t> seeds;
  for (std::uint64_t seed = 1; seed <= kSeeds; ++seed) seeds.push_back(seed);
  judge_seeds(seeds);
}

// Seeds from the first ten thousand once answered wrongly: rows whose numbers lie 1e12 to 1e18
// apart on continuous columns, where CLP's and CBC's tolerances, relative to the row, are real
// amounts (an unbounded model called infeasible, an optimum short by 6, an error on an
// infeasible model, an optimum past 1e20).
TEST(WindowDifferential, SeedsOnceAnsweredWrongly) {
  judge_seeds({711, 1591, 2125, 2778, 2871, 3175, 3248, 3295, 3337, 4040, 4369, 5503, 5623, 6520,
               7351, 9557});
}

// The families in practitioners' units (bytes, cents, nanoseconds): the first seeds, and seeds
// once answered "optimal" short of the optimum, where CBC's cuts from rows of 1e9 to 1e15 as
// written, or from a row of cents close together but far from 1, passed the optimum (knapsacks
// 2-26 and 4274, 4844; covering 27, 30, 262 and 2341, whose row holds 3.6e9 beside 5.2e13;
// racks 69-346).
TEST(WindowDifferential, FamiliesInUnits) {
  core_test::DrawOptions units;
  units.family = core_test::Family::units;
  std::vector<std::uint64_t> seeds;
  for (std::uint64_t seed = 1; seed <= kSeeds; ++seed) seeds.push_back(seed);
  for (std::uint64_t seed : {341, 346, 2341, 4274, 4844}) seeds.push_back(seed);
  judge_seeds(seeds, units);
}

}  // namespace
