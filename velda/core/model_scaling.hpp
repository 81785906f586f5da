#pragma once
// The first step of the solve: the model in the units the solver searches: every row and every
// continuous column multiplied by a power of two, chosen so that its numbers lie near 1. A power of
// two rounds nothing, so a point of the scaled model is exactly a point of the model as written,
// with the same objective: a budget in cents reaches the search as it would in billions of cents.
// Integer columns keep their units, so whole values stay whole.
#include <vector>

#include "velda/core/instance.hpp"

namespace velda::core {

// The exponents of two for the rows and columns of one model; empty where the model's numbers
// already lie close together, and it is searched as written.
struct Scaling {
  std::vector<int> row;  // row r is multiplied by 2^row[r]
  std::vector<int> col;  // column j's unit is 2^col[j]: its value divided, its coefficients times
  bool empty() const { return row.empty(); }
};

// The exponents that bring each row's and continuous column's numbers near 1, as a
// least-squares fit of their logarithms: a row's continuous coefficients, and its bounds where
// no integer column takes part in it; a column's coefficients, and its own bounds where no row
// of continuous columns with a bound measures it. A column's unit stays at most its smallest
// bound other than 0, and large enough that its cost stays about 1e-4 or more. An integer
// column's coefficients follow.
Scaling choose_scaling(const LinearModel& lp);

// `lp` in the units of `s`: same points (x' = x / 2^col), same objective at each point.
LinearModel scaled_model(const LinearModel& lp, const Scaling& s);

// The product of the first step: the model as the next steps see it, with the scaling that
// maps their answer back (answer_as_written). A model searched as written is not copied.
struct ScaledModel {
  const LinearModel* written = nullptr;
  LinearModel in_units;  // where `scaling` is not empty
  Scaling scaling;
  const LinearModel& lp() const { return scaling.empty() ? *written : in_units; }
};

// The first step: `lp` in the units of choose_scaling. `lp` must outlive the result.
ScaledModel model_in_units(const LinearModel& lp);

}  // namespace velda::core
