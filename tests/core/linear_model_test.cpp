// The linear model an instance builds: repeated columns become one term in the place of the
// first, terms that cancel are dropped, and the compressed columns hold every row entry.
#include <gtest/gtest.h>

#include <random>

#include "velda/core/instance.hpp"
#include "velda/core/model_loading.hpp"

using namespace velda::core;

namespace {

std::unique_ptr<Instance> built(const std::string& model) {
  auto inst = load_instance(model, std::nullopt);
  inst->build();
  return inst;
}

// The entries of row `r` as (column, value) pairs in the order the row holds them.
std::vector<std::pair<int, double>> row(const LinearModel& lp, long r) {
  std::vector<std::pair<int, double>> out;
  for (long k = lp.row_start[r]; k < lp.row_start[r + 1]; ++k)
    out.emplace_back(lp.row_cols[k], lp.row_vals[k]);
  return out;
}

}  // namespace

TEST(LinearModel, RepeatedColumnsMergeInTheOrderTheyFirstCame) {
  auto inst = built(
      "dvar float x[1..3];\n"
      "minimize x[3] + 2 * x[1] + x[3] - 0.5 * x[1] + sum(i in 1..3) x[i];\n"
      "subject to {\n"
      "  x[2] + x[1] - x[2] + 3 * x[1] <= 4;\n"
      "  x[3] - x[3] + x[1] >= 1;\n"
      "  x[1] - x[1] + 2 >= 1;\n"
      "}");
  const LinearModel& lp = inst->lp();
  EXPECT_EQ(lp.obj, (std::vector<double>{2.5, 1, 3}));
  ASSERT_EQ(lp.nrows(), 2);  // the third row holds no variable and holds anyway
  // x[2] cancels: its zero term is dropped, x[1] keeps its first place
  EXPECT_EQ(row(lp, 0), (std::vector<std::pair<int, double>>{{0, 4}}));
  EXPECT_EQ(row(lp, 1), (std::vector<std::pair<int, double>>{{0, 1}}));
  EXPECT_TRUE(lp.infeasible.empty());
}

TEST(LinearModel, AnObjectiveCoefficientBeyondTheLimitNamesTheFirstColumnThatReachedIt) {
  try {
    built(
        "dvar float x; dvar float y;\n"
        "minimize 6e19 * y + 6e19 * x + 6e19 * y + 9e19 * x;");
    ADD_FAILURE() << "no error";
  } catch (const base::Error& e) {
    EXPECT_NE(std::string(e.what()).find("a coefficient of the objective is 1.2e+20"),
              std::string::npos)
        << e.what();
  }
}

TEST(LinearModel, ColumnsHoldEveryEntryOfTheRows) {
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> coef(-3, 3);
  std::string model = "dvar float x[1..12];\nsubject to {\n";
  for (int r = 0; r < 40; ++r) {
    model += " ";
    for (int j = 1; j <= 12; ++j) {
      int c = coef(rng);
      if (c != 0) model += " + " + std::to_string(c) + " * x[" + std::to_string(j) + "]";
    }
    model += " + 0 * x[1] <= 1;\n";
  }
  auto inst = built(model + "}");
  const LinearModel& lp = inst->lp();
  Columns cols = to_columns(lp);
  ASSERT_EQ(cols.start.size(), 13u);
  EXPECT_EQ(cols.start.front(), 0);
  EXPECT_EQ(cols.start.back(), lp.nonzeros());
  // Every (row, column, value) of the rows is found in its column, rows in ascending order.
  std::vector<std::tuple<int, int, double>> from_rows, from_cols;
  for (long r = 0; r < lp.nrows(); ++r)
    for (const auto& [col, v] : row(lp, r)) from_rows.emplace_back(col, static_cast<int>(r), v);
  for (int j = 0; j < 12; ++j)
    for (int k = cols.start[j]; k < cols.start[j + 1]; ++k) {
      if (k > cols.start[j]) {
        EXPECT_LT(cols.index[k - 1], cols.index[k]);
      }
      from_cols.emplace_back(j, cols.index[k], cols.value[k]);
    }
  std::sort(from_rows.begin(), from_rows.end());
  EXPECT_EQ(from_rows, from_cols);
}
