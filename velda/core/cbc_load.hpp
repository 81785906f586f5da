#pragma once
// CBC as the core loads it: one silenced model from compressed columns, rows whose bounds CLP
// would take for none scaled by powers of two, and the library's version.
#include <memory>
#include <string>

#include "velda/core/instance.hpp"

namespace velda::core {

// CLP takes a row bound of this magnitude or more as no bound at all.
constexpr double kRowBoundLimit = 1e15;

// CBC's C interface hands out its models as untyped pointers.
struct CbcModelDeleter {
  void operator()(void* m) const;
};
using CbcModelPtr = std::unique_ptr<void, CbcModelDeleter>;

// A silenced CBC model holding `lp`, loaded with one Cbc_loadProblem call.
CbcModelPtr cbc_load(const LinearModel& lp);

// The power of two that brings a row's finite bounds below what CLP keeps as a bound (1e15), or
// 1. A row scaled by a power of two keeps its coefficients and bounds exact.
double row_scale(double lo, double hi);

// "2.10.8" or what the library reports.
std::string cbc_version();

}  // namespace velda::core
