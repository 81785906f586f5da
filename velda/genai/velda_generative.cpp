// Morvix, the default method: one generation, checked with the core; on errors up to two
// repair rounds that send the exact messages back.
#include "velda/genai/method_kit.hpp"
#include "velda/genai/rir_prompt.hpp"

namespace velda::genai {
namespace {

// A run makes at most 1 + kRepairRounds attempts at a draft: the first generation and up to two
// repairs.
constexpr int kRepairRounds = 2;

class Generative : public MethodBase {
 public:
  Generative() : MethodBase("velda_generative") {}

 protected:
  std::pair<Draft, std::string> generate(MethodCall& call, const std::string&,
                                         const std::string&) const override {
    std::string system = system_prompt(
        "You are an expert in mathematical optimisation who writes correct, compiling models in "
        "RIR.",
        "Formulate the user's problem as an RIR model with its data. Use only the constructs of "
        "the reference below.");
    Draft draft = draft_from_reply(
        call, call.ask("the formulation", system, problem_text(call.prompt_text()), true));
    CheckResult check = check_draft(call, draft);
    int rounds = 0;
    // Each round repairs the latest draft with its latest error, so a repair that introduces a new
    // error sends that error in the next round. The loop stops at the first draft that checks ok.
    while (!check.ok && rounds < kRepairRounds) {
      ++rounds;
      draft = repair_draft(call, system, draft, check.error);
      check = check_draft(call, draft);
    }
    // Example: a draft that passes after one repair gives "Check: the model <summary> after 1
    // repair round.". When both repairs fail, the last draft is still returned with its failing
    // summary.
    std::string assessment = "Check: the model " + check.summary();
    if (rounds > 0)
      assessment += " after " + std::to_string(rounds) + " repair round" + (rounds == 1 ? "" : "s");
    assessment += ".";
    std::string notes = notes_line(draft.notes);
    if (!notes.empty()) assessment += "\n" + notes;
    return {draft, assessment};
  }
};

}  // namespace

ModulePtr make_velda_generative() {
  return std::make_shared<Generative>();
}

}  // namespace velda::genai
