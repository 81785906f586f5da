// Chain of Thought: one generation that first reasons through sets, parameters, decisions,
// objective and constraints, then writes the code; the reasoning goes to progress.
#include "base/text.hpp"
#include "velda/genai/method_kit.hpp"
#include "velda/genai/rir_prompt.hpp"

namespace velda::genai {
namespace {

class ChainOfThought : public MethodBase {
 public:
  ChainOfThought() : MethodBase("velda_chain_of_thought") {}

 protected:
  std::pair<Draft, std::string> generate(MethodCall& call, const std::string&,
                                         const std::string&) const override {
    std::string system = system_prompt(
        "You are an expert in mathematical optimisation who writes models in RIR.",
        "Think step by step before writing code. First write your reasoning as short lines "
        "under the headings Sets, Parameters, Decisions, Objective and Constraints; then give "
        "the code.");
    Draft draft = draft_from_reply(call, call.ask("the step-by-step formulation", system,
                                                  problem_text(call.prompt_text()), true));
    for (const auto& line : base::splitlines(draft.notes))
      if (!base::strip(line).empty()) call.say(line);
    CheckResult check = check_draft(call, draft);
    return {draft, "Check: the model " + check.summary() + "."};
  }
};

}  // namespace

ModulePtr make_velda_chain_of_thought() {
  return std::make_shared<ChainOfThought>();
}

}  // namespace velda::genai
