// Tree of Thoughts: three independent formulations, each checked with the core; a judging
// call chooses among those that compile.
#include <cctype>

#include "velda/genai/method_kit.hpp"
#include "velda/genai/rir_prompt.hpp"

namespace velda::genai {
namespace {

// Each approach gives one candidate with its own system text. The step names and the assessment
// write "of 3", matching these three entries.
constexpr const char* kApproaches[] = {
    "Write the most direct formulation of the problem.",
    "Write a formulation that keeps index sets and arrays general, so that the data alone "
    "changes the size.",
    "Write a compact formulation with as few decision variables as the problem allows.",
};

// The number after "CHOICE:" in the judge's reply; 0 when there is none.
int choice_in(const std::string& reply) {
  // The whole reply is upper-cased so "Choice:" or "choice:" also match. toupper maps each byte to
  // one byte, so positions found in upper hold in reply, where the digits are read.
  std::string upper;
  for (char c : reply) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  size_t at = upper.find("CHOICE:");
  if (at == std::string::npos) return 0;
  // 7 is the length of "CHOICE:". Spaces after it are skipped, tabs are not.
  at += 7;
  while (at < reply.size() && reply[at] == ' ') ++at;
  int n = 0;
  // Reading stops once n reaches 100, so a long digit run cannot overflow. For example, "CHOICE:
  // 2" gives 2, while "CHOICE: 12345" gives 123, which matches no formulation.
  for (; at < reply.size() && std::isdigit(static_cast<unsigned char>(reply[at])) && n < 100; ++at)
    n = n * 10 + (reply[at] - '0');
  return n;
}

class TreeOfThoughts : public MethodBase {
 public:
  TreeOfThoughts() : MethodBase("velda_tree_of_thoughts") {}

 protected:
  std::pair<Draft, std::string> generate(MethodCall& call, const std::string&,
                                         const std::string&) const override {
    std::vector<Draft> drafts;
    std::vector<CheckResult> checks;
    std::vector<size_t> compiling;
    for (size_t i = 0; i < std::size(kApproaches); ++i) {
      std::string system = system_prompt(
          "You are an expert in mathematical optimisation who writes models in RIR.",
          std::string("Formulate the user's problem as an RIR model with its data. ") +
              kApproaches[i]);
      std::string step = "formulation " + std::to_string(i + 1) + " of 3";
      drafts.push_back(
          draft_from_reply(call, call.ask(step, system, problem_text(call.prompt_text()), true)));
      checks.push_back(check_draft(call, drafts.back()));
      // compiling keeps the indices, in order, of the candidates whose check passed.
      if (checks.back().ok) compiling.push_back(i);
    }
    // Without a judgement, the first compiling candidate is kept, or candidate 0 when none
    // compiles.
    size_t chosen = compiling.empty() ? 0 : compiling.front();
    std::string judged;
    // The judge is called only with two or more compiling candidates; a single one is taken as is.
    if (compiling.size() > 1) {
      std::string user = problem_text(call.prompt_text()) + "\n\nCandidate formulations:\n";
      for (size_t i : compiling)
        user += "\nFormulation " + std::to_string(i + 1) + ":\n" + draft_blocks(drafts[i]);
      std::string system =
          "You judge formulations of an optimisation problem written in RIR. Choose the one "
          "that models the problem most faithfully. Answer with one line 'CHOICE: <number>' "
          "and one sentence that says why.";
      std::string reply = call.ask("the judgement", system, user);
      int pick = choice_in(reply);
      // The judge's number is the candidate's position among all three (i + 1), not among the
      // compiling ones. A pick that is 0, out of range or names a non-compiling candidate leaves
      // chosen at the first compiling one.
      for (size_t i : compiling)
        if (static_cast<int>(i + 1) == pick) chosen = i;
      call.say("The judge chose formulation " + std::to_string(chosen + 1) + ".");
      judged = reply;
    }
    // Example: if formulations 2 and 3 compile and the judge picks 3, this reads "2 of 3
    // formulations compile; formulation 3 was chosen.".
    std::string assessment = std::to_string(compiling.size()) + " of 3 formulations compile; ";
    assessment += compiling.empty() ? "the first is kept."
                                    : "formulation " + std::to_string(chosen + 1) + " was chosen.";
    assessment += "\nCheck: the model " + checks[chosen].summary() + ".";
    // When a judge ran, its whole reply becomes the notes in place of the chosen draft's prose.
    std::string notes = notes_line(judged.empty() ? drafts[chosen].notes : judged);
    if (!notes.empty()) assessment += "\n" + notes;
    return {drafts[chosen], assessment};
  }
};

}  // namespace

ModulePtr make_velda_tree_of_thoughts() {
  return std::make_shared<TreeOfThoughts>();
}

}  // namespace velda::genai
