// Reflexion: generate, compile and solve with the core; an error, an infeasible or an
// unbounded result goes back with a request to reflect and revise, up to three rounds.
#include "base/text.hpp"
#include "velda/genai/method_kit.hpp"
#include "velda/genai/rir_prompt.hpp"
#include "velda/genai/solve_runner.hpp"

namespace velda::genai {
namespace {

constexpr int kReflectionRounds = 3;

// One attempt's verdict; text has no final period, which callers add.
struct Outcome {
  bool good = false;
  std::string text;  // what to tell the provider and the user
};

// A draft that fails to compile is never written or solved. text is sent back to the provider in
// the next round and ends the assessment after the last round.
Outcome try_draft(MethodCall& call, const Draft& draft, const std::string& model_path,
                  const std::string& data_path) {
  CheckResult check = check_draft(call, draft);
  if (!check.ok) return {false, "The RIR compiler reported: " + check.error};
  write_draft(draft, model_path, data_path);
  try {
    base::Json result = run_solve(model_path, data_path);
    // A result without a status counts as "error", which is neither optimal nor feasible, so it
    // leads to another round.
    std::string status = result.contains("status") ? base::str(result["status"]) : "error";
    std::string text = "The solve ended with status " + status;
    // Example: status optimal with a number and a message gives "The solve ended with status
    // optimal, objective value <value> (<message>)". A null objective or a non-string message is
    // left out.
    if (result.contains("objective_value") && !result["objective_value"].is_null())
      text += ", objective value " + base::str(result["objective_value"]);
    if (result.contains("message") && result["message"].is_string())
      text += " (" + result["message"].get<std::string>() + ")";
    call.say(text + ".");
    // Only optimal and feasible end the loop; infeasible, unbounded or any other status goes back
    // for reflection.
    return {status == "optimal" || status == "feasible", text};
  } catch (const base::Error& e) {
    call.say("The solve failed: " + e.message());
    return {false, "The solve failed: " + e.kind() + ": " + e.message()};
  }
}

class Reflexion : public MethodBase {
 public:
  Reflexion() : MethodBase("velda_reflexion") {}

 protected:
  std::pair<Draft, std::string> generate(MethodCall& call, const std::string& model_path,
                                         const std::string& data_path) const override {
    std::string system = system_prompt(
        "You are an expert in mathematical optimisation who writes models in RIR and learns "
        "from their results.",
        "Formulate the user's problem as an RIR model with its data.");
    Draft draft = draft_from_reply(
        call, call.ask("the formulation", system, problem_text(call.prompt_text()), true));
    Outcome outcome = try_draft(call, draft, model_path, data_path);
    int rounds = 0;
    // At most three reflection rounds. The draft returned is the last one tried, even when its
    // outcome is still not good.
    while (!outcome.good && rounds < kReflectionRounds) {
      ++rounds;
      // Each round resends the problem with only the latest draft and its outcome, not earlier
      // rounds, so the provider sees one previous attempt at a time.
      std::string user = problem_text(call.prompt_text()) + "\n\nYour previous answer:\n" +
                         draft_blocks(draft) + "\n" + outcome.text +
                         ".\n\nReflect briefly on what in the formulation causes this, then give "
                         "the complete revised blocks.";
      draft =
          draft_from_reply(call, call.ask("reflection " + std::to_string(rounds), system, user));
      outcome = try_draft(call, draft, model_path, data_path);
    }
    std::string assessment = outcome.text + ".";
    if (rounds > 0)
      assessment += "\nAfter " + std::to_string(rounds) + " reflection round" +
                    (rounds == 1 ? "" : "s") + ".";
    return {draft, assessment};
  }
};

}  // namespace

ModulePtr make_velda_reflexion() {
  return std::make_shared<Reflexion>();
}

}  // namespace velda::genai
