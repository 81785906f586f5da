#pragma once
// Points that hold for a model with their integer columns whole, as the certificate takes them:
// a point as it stands or as the result prints it, or the integers rounded and the continuous
// columns solved again.
#include <vector>

#include "velda/core/instance.hpp"

namespace velda::core {

// A point near `x` that holds for `lp`: the integer columns at the whole numbers nearest `x`,
// their terms moved into the rows' bounds, and the continuous columns solved for with the
// model's objective. Empty where that gives no point that holds.
std::vector<double> point_with_whole_integers(const LinearModel& lp, const std::vector<double>& x);

// `x` as the result prints it, where that holds; else the point with whole integers near it;
// else empty.
std::vector<double> holding_point(const LinearModel& lp, const std::vector<double>& x);

// `x` where it holds for `lp` as it stands, its integers whole; else empty.
std::vector<double> held(const LinearModel& lp, const std::vector<double>& x);

}  // namespace velda::core
