#pragma once
// A proof of infeasibility that needs no search: a row over integer columns only, with whole
// coefficients, can only take multiples of their greatest common divisor.
#include "velda/core/instance.hpp"

namespace velda::core {

// True when some row of `lp` has integer columns and whole coefficients only (or, in a model
// that scaling divided by powers of two, whole times one power of two), and its range holds no
// multiple of the coefficients' greatest common divisor (2x - 2y == 1, 3 <= 2x <= 3).
bool has_integer_row_without_point(const LinearModel& lp);

}  // namespace velda::core
