#pragma once
// A solve's answer to a random model held to the exact reference: the kind of outcome it is,
// and whether its status is wrong.
#include <cstdint>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "exact_reference.hpp"
#include "random_models.hpp"

namespace core_test {

struct Judgement {
  std::string kind;    // "optimal, right", "feasible at the optimum", "wrong: ...", ...
  bool wrong = false;  // a status the reference contradicts, a point that breaks, a crash
  std::string detail;  // for a wrong one: what the answer said against the reference
};

// The model of RIR text `model` (its data empty) as a SmallModel: its columns named as the
// model names them, its rows "row 1", "row 2", ... The objective's constant is left out.
SmallModel small_model_of(const std::string& model);

// Judges the window's result `r` (as solve returns it; "failed" or "timed out" for a child
// that died or hung) on `m`, whose exact answer is `ref`.
Judgement judge_answer(const SmallModel& m, const ExactAnswer& ref,
                       const nlohmann::ordered_json& r);

// The outcomes of many models, counted by kind, with the wrong ones kept for the log.
struct OutcomeTable {
  std::map<std::string, long> kinds;
  long models = 0, wrong = 0;
  std::map<std::uint64_t, std::string> wrong_seeds;  // seed: what was wrong, a few only
  void add(std::uint64_t seed, const Judgement& j);
  std::string text() const;
};

}  // namespace core_test
