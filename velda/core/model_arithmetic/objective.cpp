// A model's objective at a point (see objective.hpp).
#include "velda/core/model_arithmetic/objective.hpp"

#include <cmath>

namespace velda::core {

// Sums in plain doubles from the constant onward, so each product and each addition rounds; `x`
// must hold at least `ncols` values.
double objective_at(const LinearModel& lp, const std::vector<double>& x) {
  double obj = lp.obj_constant;
  for (long j = 0; j < lp.ncols; ++j) obj += lp.obj[j] * x[j];
  return obj;
}

double objective_exactly(const LinearModel& lp, const std::vector<double>& x) {
  double sum = lp.obj_constant, lost = 0;
  for (long j = 0; j < lp.ncols; ++j) {
    const double product = lp.obj[j] * x[j];
    // The fma computes the product exactly before subtracting the rounded one, so this is the
    // product's rounding error with no error of its own.
    const double product_error = std::fma(lp.obj[j], x[j], -product);
    const double next = sum + product;
    const double back = next - sum;
    // Two-sum: `back` is what `product` really added to `sum`, so these differences give the
    // addition's error exactly; `lost` adds them all back once at the end.
    lost += ((sum - (next - back)) + (product - back)) + product_error;
    sum = next;
  }
  return sum + lost;
}

// A scale that cancellation cannot shrink: terms 1e9 and -1e9 give an objective of 0 but a size of
// 2e9.
double objective_size(const LinearModel& lp, const std::vector<double>& x) {
  double size = std::fabs(lp.obj_constant);
  for (long j = 0; j < lp.ncols; ++j) size += std::fabs(lp.obj[j] * x[j]);
  return size;
}

}  // namespace velda::core
