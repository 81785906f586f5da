// Chain of Experts: a fixed sequence of expert roles, each seeing the earlier notes: the
// problem interpreter, the modelling expert, the RIR programmer and the reviewer, who gets
// the compiler's errors.
#include "velda/genai/method_kit.hpp"
#include "velda/genai/rir_prompt.hpp"

namespace velda::genai {
namespace {

class ChainOfExperts : public MethodBase {
 public:
  ChainOfExperts() : MethodBase("velda_chain_of_experts") {}

 protected:
  std::pair<Draft, std::string> generate(MethodCall& call, const std::string&,
                                         const std::string&) const override {
    const std::string problem = problem_text(call.prompt_text());
    // The interpreter and the modelling expert get plain role text without system_prompt, so
    // neither sees the RIR reference or the reply format. Only this first ask passes the final
    // true.
    std::string interpretation =
        call.ask("the problem interpreter",
                 "You are the problem interpreter in a team of optimisation experts. Restate the "
                 "problem precisely: the objects, the known data with its values, what is to be "
                 "decided, the goal and the rules. Write no code.",
                 problem, true);
    std::string formulation = call.ask(
        "the modelling expert",
        "You are the modelling expert in a team of optimisation experts. From the problem and "
        "the interpreter's notes, write the mathematical formulation: sets, parameters, "
        "decision variables, objective and constraints. Write no code.",
        problem + "\n\nInterpreter's notes:\n" + interpretation);
    // Both sets of notes follow the problem text, for the programmer and again for the reviewer.
    std::string notes = "\n\nInterpreter's notes:\n" + interpretation +
                        "\n\nModelling expert's notes:\n" + formulation;
    std::string programmer_system =
        system_prompt("You are the RIR programmer in a team of optimisation experts.",
                      "Write the formulation of the modelling expert as RIR code with its data.");
    // The programmer's system text carries the reference and the reply format, so its reply is
    // read for rir-model and rir-data blocks.
    Draft draft =
        draft_from_reply(call, call.ask("the RIR programmer", programmer_system, problem + notes));
    CheckResult check = check_draft(call, draft);

    // The reviewer gets the compiler's error text when the check failed; otherwise it gets "no
    // errors; the model " followed by check.summary().
    std::string review_user = problem + notes + "\n\nThe programmer's code:\n" +
                              draft_blocks(draft) + "\nThe RIR compiler reports: " +
                              (check.ok ? "no errors; the model " + check.summary() : check.error);
    std::string reviewer_system = system_prompt(
        "You are the reviewer in a team of optimisation experts.",
        "Check the code against the problem and the compiler's report. When it is correct, "
        "answer APPROVED and give no code. Otherwise give the complete corrected code.");
    std::string review = call.ask("the reviewer", reviewer_system, review_user);
    // No draft found in the review is taken as approval. The word APPROVED is never looked for.
    // Any draft found replaces the programmer's and is checked again, so the assessment's check
    // always describes the draft that is returned.
    std::optional<Draft> corrected = draft_in_reply(call, review);
    const bool revised = corrected.has_value();
    if (revised) {
      draft = std::move(*corrected);
      check = check_draft(call, draft);
    } else {
      // No code: the reviewer approved the programmer's draft.
      call.log().debug("the reviewer gave no code");
    }
    // Example: with no corrected code, the assessment reads "The reviewer approved the code." and
    // then a line "Check: the model <summary>.".
    std::string assessment = std::string("The reviewer ") +
                             (revised ? "corrected the code" : "approved the code") +
                             ".\nCheck: the model " + check.summary() + ".";
    return {draft, assessment};
  }
};

}  // namespace

ModulePtr make_velda_chain_of_experts() {
  return std::make_shared<ChainOfExperts>();
}

}  // namespace velda::genai
