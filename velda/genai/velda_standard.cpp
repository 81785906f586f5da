// Standard: one generation, written as it came.
#include "velda/genai/method_kit.hpp"
#include "velda/genai/rir_prompt.hpp"

namespace velda::genai {
namespace {

class Standard : public MethodBase {
 public:
  Standard() : MethodBase("velda_standard") {}

 protected:
  std::pair<Draft, std::string> generate(MethodCall& call, const std::string&,
                                         const std::string&) const override {
    std::string system =
        system_prompt("You are an expert in mathematical optimisation who writes models in RIR.",
                      "Formulate the user's problem as an RIR model with its data.");
    // A single provider call, whose system text includes the reply format.
    Draft draft = draft_from_reply(
        call, call.ask("the formulation", system, problem_text(call.prompt_text()), true));
    // No check is run, so the draft is returned as the provider wrote it. The assessment is only
    // notes_line of the reply's prose, which may be empty.
    return {draft, notes_line(draft.notes)};
  }
};

}  // namespace

ModulePtr make_velda_standard() {
  return std::make_shared<Standard>();
}

}  // namespace velda::genai
