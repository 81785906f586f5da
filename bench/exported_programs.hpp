#pragma once
// Running an exported program for a bench and reading what it prints: Debian's python3 (which
// has python3-scipy), and the suite's stand-in of gurobipy for the gurobipy programs; and
// pairing a program against the same model's program as a reference commit's core wrote it.
#include <errno.h>
#include <sys/prctl.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bench/figures.hpp"
#include "velda/core/velda_core.hpp"

namespace bench {

inline const char* const PYTHON = "/usr/bin/python3";
inline const std::string STAND_IN =
    std::string(CORVANE_SOURCE_DIR) + "/tests/support/gurobipy_stand_in";

// Writes `text` to `path`; the path.
inline std::string write(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// The line of `out` that starts with `key`, without the key; "" without one.
inline std::string line_after(const std::string& out, const std::string& key) {
  size_t at = out.rfind("\n" + key);
  if (out.rfind(key, 0) == 0)
    at = 0;
  else if (at == std::string::npos)
    return "";
  else
    ++at;
  size_t end = out.find('\n', at);
  return out.substr(at + key.size(), end == std::string::npos ? end : end - at - key.size());
}

// A program's slowest run, and whether every run gave the right answer.
struct AnswerTarget {
  std::string name;
  double slowest = 0;
  bool right = true;
};

// The TARGET lines: each within `limit` seconds, and failed outright by a wrong answer.
inline void print_answer_targets(const std::vector<AnswerTarget>& targets, double limit) {
  for (const auto& t : targets) {
    if (t.right)
      target(t.name.c_str(), t.slowest, limit, "s");
    else
      std::printf("TARGET %s %.3f %g s FAIL\n", t.name.c_str(), t.slowest, limit);
  }
}

// The reference core's exporter (`scripts/reference_solver.sh COMMIT FOLDER reference-export`
// builds it): argv[at] where given, else CORVANE_REFERENCE_EXPORTER; "" without one.
inline std::string reference_exporter(int argc, char** argv, int at) {
  if (argc > at && argv[at][0] != '\0') return argv[at];
  const char* env = std::getenv("CORVANE_REFERENCE_EXPORTER");
  return env ? env : "";
}

// The program the reference exporter writes for the model and data files (data "" for none) into
// `path`; "" where it fails.
inline std::string reference_program(const std::string& exporter, const std::string& mod,
                                     const std::string& dat, const std::string& solver,
                                     const std::string& path) {
  ProcessRun run = run_process({exporter, mod, dat.empty() ? "-" : dat, solver});
  if (!run.ok || run.out.empty()) return "";
  return write(path, run.out);
}

// One run of a program as the window's user runs it (the gurobipy one on the suite's stand-in),
// timed as a whole process tree: to the end of the last process it started. This process takes
// in the program's orphans (PR_SET_CHILD_SUBREAPER) and waits for each of them; the bench runs
// one program at a time, so every child it reaps is the program's.
inline ProcessRun run_program(const std::string& solver, const std::string& path) {
  static const bool reaper = prctl(PR_SET_CHILD_SUBREAPER, 1) == 0;
  std::vector<std::string> argv = {PYTHON, path};
  if (solver == "gurobi") argv.insert(argv.begin(), {"/usr/bin/env", "PYTHONPATH=" + STAND_IN});
  const auto start = std::chrono::steady_clock::now();
  ProcessRun run = run_process(argv);
  if (!reaper) return run;
  int status = 0;
  while (waitpid(-1, &status, 0) > 0 || errno == EINTR) {
  }
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return run;
}

// This build's program against the reference's on one model, in rounds whose order alternates:
// the spreads of both legs and of their ratio, and the TARGET line of the median ratio, failed
// outright where this build's answer is wrong in any round (`right` judges what it printed).
inline void paired_against_reference(const std::string& name, const std::string& solver,
                                     const std::string& own, const std::string& reference,
                                     int rounds, double limit,
                                     const std::function<bool(const std::string&)>& right) {
  std::vector<double> seconds[2], ratios;
  bool all_right = true;
  for (int r = 0; r < rounds; ++r) {
    double round[2] = {0, 0};
    for (int k = 0; k < 2; ++k) {
      const int leg = r % 2 == 0 ? k : 1 - k;  // 0: this build, 1: the reference
      ProcessRun run = run_program(solver, leg == 0 ? own : reference);
      round[leg] = run.seconds;
      seconds[leg].push_back(run.seconds);
      const std::string status = line_after(run.out, "status: ");
      const std::string objective = line_after(run.out, "objective: ");
      if (leg == 0 && !(run.ok && right(run.out))) all_right = false;
      if (leg == 1 || !(run.ok && right(run.out)))
        std::printf("  %s, %s, round %d: %s %s\n", name.c_str(),
                    leg == 0 ? "this build" : "reference", r + 1, status.c_str(),
                    objective.c_str());
    }
    ratios.push_back(round[0] / round[1]);
  }
  print_spread((name + ", this build (s)").c_str(), spread(seconds[0]), "s");
  print_spread((name + ", reference (s)").c_str(), spread(seconds[1]), "s");
  print_spread((name + ", ratio").c_str(), spread(ratios), "");
  const double median = spread(ratios).median;
  const std::string target_name = name + "_ratio";
  if (all_right)
    target(target_name.c_str(), median, limit, "ratio");
  else
    std::printf("TARGET %s %.3f %g ratio FAIL\n", target_name.c_str(), median, limit);
}

// The model's program for `solver` as this build writes it, paired against the reference
// exporter's (`paired_against_reference`) under the name exported_<label>_<solver>; `mod` and
// `dat` are the model's files, which the exporter reads. Without the reference's program, a
// failed TARGET line.
inline void pair_model(const std::string& dir, const std::string& exporter,
                       const std::string& label, const std::string& model, const std::string& data,
                       const std::string& mod, const std::string& dat, const std::string& solver,
                       int rounds, double limit,
                       const std::function<bool(const std::string&)>& right) {
  const std::string stem = dir + "/" + label + "_" + solver;
  const std::string own =
      write(stem + ".py", velda::core::RIRCompiler().compile_model(model, data, solver).program);
  const std::string name = "exported_" + label + "_" + solver;
  std::string reference;
  if (!exporter.empty())
    reference = reference_program(exporter, mod, dat, solver, stem + "_reference.py");
  if (reference.empty())
    std::printf("no program from the reference exporter: TARGET %s_ratio 0 %g ratio FAIL\n",
                name.c_str(), limit);
  else
    paired_against_reference(name, solver, own, reference, rounds, limit, right);
  std::remove(own.c_str());
  if (!reference.empty()) std::remove(reference.c_str());
}

}  // namespace bench
