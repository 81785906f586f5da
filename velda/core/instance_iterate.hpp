#pragma once
// Runs `f` once for every binding of a scope's iterators that meets its condition.
#include "velda/core/instance.hpp"

namespace velda::core {

template <class F>
void Instance::iterate(const Scope& s, size_t k, F& f) {
  if (k == s.iters.size()) {
    if (!s.cond || truth(*s.cond)) f();
    return;
  }
  const Iterator& it = s.iters[k];
  SetPtr set = eval_set(*it.set);
  const size_t n = set->size();
  for (size_t i = 0; i < n; ++i) {
    env_[it.slot] = set->at(i);
    iterate(s, k + 1, f);
  }
}

}  // namespace velda::core
