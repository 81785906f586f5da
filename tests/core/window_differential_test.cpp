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

// Solves each seed's model in a child process and holds it to the exact reference.
void judge_seeds(const std::vector<std::uint64_t>& seeds) {
  core_test::OutcomeTable table;
  for (std::uint64_t seed : seeds) {
    const core_test::SmallModel m = core_test::random_model(seed);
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

}  // namespace
