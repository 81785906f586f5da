/*
 * Runs exported programs on random small models and judges each one against the exact answer.
 * judge_program turns a program's printed output into the result shape the window produces and
 * hands it to judge_answer. judge_programs keeps up to `width` programs running at once, finishing
 * the oldest before it starts another.
 */
#include "program_differential.hpp"

#include <deque>
#include <fstream>
#include <utility>

#include "program_output.hpp"

namespace core_test {

Judgement judge_program(const SmallModel& m, const ExactAnswer& ref, const ProgramRun& run) {
  // A hang or a nonzero exit is judged wrong before any output is read.
  if (run.timed_out) return {"wrong: the program timed out", true, "the program timed out"};
  if (run.exit_code != 0)
    return {"wrong: the program failed", true, "exit " + std::to_string(run.exit_code)};
  const export_test::Printed p = export_test::read_output(run.output);
  // As the window's result states it: an error's sentence is its message.
  nlohmann::ordered_json r = {{"status", p.status}, {"message", ""}};
  // A status that starts with "error" becomes the status "error", with the whole printed status
  // line as its message.
  if (p.status.rfind("error", 0) == 0) r = {{"status", "error"}, {"message", p.status}};
  nlohmann::ordered_json solution = nlohmann::ordered_json::object();
  // strtod reads text that is not a number as 0.
  for (const auto& [name, value] : p.solution) solution[name] = std::strtod(value.c_str(), nullptr);
  r["solution"] = solution;
  return judge_answer(m, ref, r);
}

std::vector<Judgement> judge_programs(const std::vector<std::uint64_t>& seeds,
                                      const std::string& solver, const std::string& dir,
                                      size_t width, const DrawOptions& options) {
  std::vector<Judgement> out(seeds.size());
  std::vector<SmallModel> models(seeds.size());
  std::deque<std::pair<size_t, Started>> running;
  size_t next = 0;
  auto finish_one = [&] {
    auto [i, child] = running.front();
    running.pop_front();
    const ProgramRun run = finish_program(child, kHangSeconds);
    out[i] = judge_program(models[i], exact_answer(models[i]), run);
    if (out[i].wrong) out[i].detail += "\n" + run.output;
  };
  for (; next < seeds.size(); ++next) {
    models[next] = random_model(seeds[next], options);
    const std::string path = dir + "/seed" + std::to_string(seeds[next]) + "_" + solver + ".py";
    std::ofstream(path) << export_test::compile(model_text(models[next]), std::nullopt, solver);
    running.emplace_back(next, start_program(export_test::program_command(solver, path)));
    // With a `width` of 2, the third program starts only after the first has been judged; a width
    // of 0 or 1 runs the programs one at a time.
    if (running.size() >= width) finish_one();
  }
  while (!running.empty()) finish_one();
  return out;
}

}  // namespace core_test
