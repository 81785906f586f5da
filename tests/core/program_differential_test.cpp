// A fixed set of random small models through both exported programs, each answer held to the
// exact reference: no status the reference contradicts, no point that breaks, no program that
// fails. The command differential_programs runs many more.
#include <gtest/gtest.h>

#include "program_differential.hpp"

namespace {

// The seeds the suite runs: a few dozen models of every kind the generator makes, and models a
// program once failed on: at 1710 the gurobipy program's relaxation of a branch came back
// optimal without dual values, and the program stopped on it; at 53, 269 and 351 the exact
// search, started from the solver's point, took that point for the optimum without solving the
// first branch; at 5584 a branch and bound forked after HiGHS had run in the program's own
// process waited for ever on worker threads the child did not have.
std::vector<std::uint64_t> suite_seeds() {
  std::vector<std::uint64_t> seeds;
  for (std::uint64_t s = 1; s <= 36; ++s) seeds.push_back(s);
  for (std::uint64_t s : {53, 269, 351, 1710, 5584}) seeds.push_back(s);
  return seeds;
}

// Runs `seeds`, drawn with `options`, through both programs: no answer the reference
// contradicts.
void expect_right(const std::vector<std::uint64_t>& seeds, const core_test::DrawOptions& options,
                  const std::string& drawn) {
  core_test::TempDir dir;
  for (const std::string& solver : core_test::kProgramSolvers) {
    const std::vector<core_test::Judgement> judged =
        core_test::judge_programs(seeds, solver, dir.path(), 2, options);
    for (size_t i = 0; i < seeds.size(); ++i)
      EXPECT_FALSE(judged[i].wrong)
          << solver << drawn << ", seed " << seeds[i] << ": " << judged[i].kind << "\n"
          << judged[i].detail;
  }
}

core_test::DrawOptions padded(bool in_row, int max_exponent) {
  core_test::DrawOptions options;
  options.pad = 61;
  options.pad_in_row = in_row;
  options.max_exponent = max_exponent;
  return options;
}

}  // namespace

TEST(ProgramDifferential, NoProgramGivesAWrongStatusOnTheSuiteSeeds) {
  expect_right(suite_seeds(), core_test::DrawOptions{}, "");
}

// Models padded with 61 columns, with big numbers up to 1e15, that a program once answered
// wrongly past the exact search's size: 134 (a free column gaining 2e-11 a unit,
// called optimal), 477 and 674 (infeasible, an error), 539 (optimal 21 where y6 may go to
// 7.5e12 and bring the cost to 12), 677 (unbounded, an error), 834, 967 and 994 (optimal short,
// an integer's whole steps hidden within a row's tolerance), 934 and 957 (infeasible, an error in
// the gurobipy program: its relaxation, infeasible or unbounded, had no point to search from);
// 868, small once its columns in no row are set aside, where the solve for the exact search's
// start ran on for the whole TIME_LIMIT; 31, where HiGHS printed in a child of the helper and
// the program read that as the child's answer.
// Columns in no row are set aside by the exact search, which then decides the model as small;
// held by a row of their own, they keep it past that size.
TEST(ProgramDifferential, NoProgramGivesAWrongStatusOnPaddedSeedsOnceWrong) {
  const std::vector<std::uint64_t> seeds = {31,  134, 477, 539, 674, 677,
                                            834, 868, 934, 957, 967, 994};
  expect_right(seeds, padded(false, 15), ", padded");
  expect_right(seeds, padded(true, 15), ", padding in a row");
}

// Up to 1e18, padding in a row: at 172 the gurobipy program's search with no objective came back
// with a point that broke a row of an infeasible model (1e14 * y5 beside integers of 8 and 6), and
// the program printed "infeasible or unbounded" where its relaxation is proved to have no point.
TEST(ProgramDifferential, NoProgramGivesAWrongStatusOnPaddedSeedsOnceWrongUpTo1e18) {
  expect_right({172}, padded(true, 18), ", padding in a row, up to 1e18");
}

// The families in practitioners' units (racks in bytes, knapsacks in cents, covering in
// nanoseconds, rows of integers alone with coefficients of 1e9 to 1e15, minimised and
// maximised): a few dozen of each through both programs. The command differential_programs runs
// them by the thousand (`--family`).
TEST(ProgramDifferential, NoProgramGivesAWrongStatusOnFamiliesInPractitionersUnits) {
  for (const auto family : {core_test::Family::racks, core_test::Family::knapsacks,
                            core_test::Family::covering, core_test::Family::units}) {
    core_test::DrawOptions options;
    options.family = family;
    std::vector<std::uint64_t> seeds;
    for (std::uint64_t s = 1; s <= 12; ++s) seeds.push_back(s);
    expect_right(seeds, options, ", family " + std::to_string(static_cast<int>(family)));
  }
}
