#pragma once
// Random small models through the exported programs, each answer held to the exact reference
// as the window's are (differential.hpp).
#include <cstdint>
#include <string>
#include <vector>

#include "core_test_util.hpp"
#include "differential.hpp"

namespace core_test {

// The exported programs a random model goes through.
inline const std::vector<std::string> kProgramSolvers = {"scipy", "gurobi"};

// Judges what a program printed (`run`) on `m`, whose exact answer is `ref`: a program that
// failed or hung is wrong, as is a status the reference contradicts or a point that breaks.
Judgement judge_program(const SmallModel& m, const ExactAnswer& ref, const ProgramRun& run);

// Runs the models of `seeds` through the program for `solver`, `width` at a time, in files under
// `dir`, drawn as `options` says; the judgement of each, in order.
std::vector<Judgement> judge_programs(const std::vector<std::uint64_t>& seeds,
                                      const std::string& solver, const std::string& dir,
                                      size_t width, const DrawOptions& options = {});

}  // namespace core_test
