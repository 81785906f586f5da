// CAFA: the formulation is written directly as RIR code, with no prose first, then checked
// once.
#include "velda/genai/method_kit.hpp"
#include "velda/genai/rir_prompt.hpp"

namespace velda::genai {
namespace {

class Cafa : public MethodBase {
 public:
  Cafa() : MethodBase("velda_cafa") {}

 protected:
  std::pair<Draft, std::string> generate(MethodCall& call, const std::string&,
                                         const std::string&) const override {
    std::string system = system_prompt(
        "You are an expert in mathematical optimisation who writes models in RIR.",
        "Write the formulation directly as RIR code: no explanation, no prose before or after "
        "the two code blocks.");
    Draft draft = draft_from_reply(
        call, call.ask("the code", system, problem_text(call.prompt_text()), true));
    CheckResult check = check_draft(call, draft);
    return {draft, "Check: the model " + check.summary() + "."};
  }
};

}  // namespace

ModulePtr make_velda_cafa() {
  return std::make_shared<Cafa>();
}

}  // namespace velda::genai
