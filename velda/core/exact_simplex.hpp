#pragma once
// A linear program solved in exact fractions (GMP's rationals): the simplex method over columns
// with bounds, each pivot chosen by Bland's rule, so that it cannot cycle. It is far slower than
// CLP and meant for small models, where it settles what floating point cannot: the model's
// doubles are read as the exact numbers they are, and nothing is rounded on the way.
#include <gmpxx.h>

#include <optional>
#include <utility>
#include <vector>

namespace velda::core {

using Fraction = mpq_class;

// A bound of a column or a row; none for no bound on that side.
using ExactBound = std::optional<Fraction>;

struct ExactRow {
  std::vector<std::pair<long, Fraction>> terms;  // (column, coefficient)
  ExactBound lb, ub;
};

// min cost.x over lb <= x <= ub and lb <= row.x <= ub for every row. An empty `cost` asks for
// any point.
struct ExactLp {
  std::vector<ExactBound> col_lb, col_ub;
  std::vector<Fraction> cost;
  std::vector<ExactRow> rows;
  long ncols() const { return static_cast<long>(col_lb.size()); }
};

enum class ExactStatus { optimal, infeasible, unbounded, out_of_work };

struct ExactLpAnswer {
  ExactStatus status = ExactStatus::out_of_work;
  std::vector<Fraction> x;  // for optimal: a point at the optimum
  Fraction value;           // for optimal: cost.x there
};

// Solves `lp`. `work` is a budget counted down: each tableau entry built, each column looked at
// and value moved in a step, and each entry a pivot updates, weighed by the machine words of the
// fraction it then holds. Once it is spent the answer is out_of_work.
ExactLpAnswer solve_exact(const ExactLp& lp, long& work);

}  // namespace velda::core
