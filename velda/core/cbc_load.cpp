// CBC as the core loads it (see cbc_load.hpp).
#include "velda/core/cbc_load.hpp"

#include <coin/Cbc_C_Interface.h>

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace velda::core {

// Loads a LinearModel into one silenced CBC model. Before loading, a row whose finite bounds reach
// kRowBoundLimit is scaled down by a power of two. Copies of the bounds and coefficients are made
// only once such a row appears.
void CbcModelDeleter::operator()(void* m) const {
  Cbc_deleteModel(m);
}

std::string cbc_version() {
  return Cbc_getVersion();
}

double row_scale(double lo, double hi) {
  double size = 0;
  for (double b : {lo, hi})
    if (std::isfinite(b)) size = std::max(size, std::fabs(b));
  double s = 1;
  while (size * s >= kRowBoundLimit) s *= 0.5;
  return s;
}

CbcModelPtr cbc_load(const LinearModel& lp) {
  CbcModelPtr m(Cbc_newModel());
  Cbc_setLogLevel(m.get(), 0);
  Cbc_setParameter(m.get(), "log", "0");
  Cbc_setParameter(m.get(), "slog", "0");
  Columns cols = to_columns(lp);
  static_assert(std::is_same_v<CoinBigIndex, int>, "column starts are handed over as they are");
  const int ncols = static_cast<int>(lp.ncols), nrows = static_cast<int>(lp.nrows());
  const double* row_lb = lp.row_lb.data();
  const double* row_ub = lp.row_ub.data();
  // Rows with a bound past what CLP keeps reach it scaled down, so that the bound stays a bound.
  std::vector<double> scale, scaled_lb, scaled_ub;
  for (int i = 0; i < nrows; ++i) {
    const double s = row_scale(lp.row_lb[i], lp.row_ub[i]);
    if (s == 1) continue;
    // On the first row that needs scaling, every other row starts at factor 1 with its own bounds.
    if (scale.empty()) {
      scale.assign(nrows, 1.0);
      scaled_lb = lp.row_lb;
      scaled_ub = lp.row_ub;
    }
    scale[i] = s;
    scaled_lb[i] *= s;
    scaled_ub[i] *= s;
  }
  if (!scale.empty()) {
    // Each coefficient is multiplied by its row's factor, matching the scaled bounds, so the row's
    // constraint is unchanged.
    for (size_t k = 0; k < cols.index.size(); ++k) cols.value[k] *= scale[cols.index[k]];
    row_lb = scaled_lb.data();
    row_ub = scaled_ub.data();
  }
  Cbc_loadProblem(m.get(), ncols, nrows, cols.start.data(), cols.index.data(), cols.value.data(),
                  lp.col_lb.data(), lp.col_ub.data(), lp.obj.data(), row_lb, row_ub);
  for (int j = 0; j < ncols; ++j)
    if (lp.is_int[j]) Cbc_setInteger(m.get(), j);
  Cbc_setObjSense(m.get(), lp.maximize ? -1 : 1);
  return m;
}

}  // namespace velda::core
