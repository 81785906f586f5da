// The window's solve on random small models, each held to the exact reference: no status the
// reference contradicts, no point that breaks a row, no crash. The table of outcomes is printed.
#include <gtest/gtest.h>

#include <cstdio>

#include "core_test_util.hpp"
#include "differential.hpp"

namespace {

// The first seeds the differential command runs; tools/... runs thousands more.
constexpr std::uint64_t kSeeds = 300;

TEST(WindowDifferential, FixedSeeds) {
  core_test::OutcomeTable table;
  for (std::uint64_t seed = 1; seed <= kSeeds; ++seed) {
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

}  // namespace
