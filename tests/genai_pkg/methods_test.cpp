// The seven method modules against scripted replies of the fake provider: the calls they
// make, the files they write, their assessments, and the shared feedback.
#include <nlohmann/json.hpp>

#include "base/paths.hpp"
#include "external/genai_solve_in_child.hpp"
#include "tests/genai_pkg/genai_test_support.hpp"
#include "velda/genai/model_check.hpp"
#include "velda/genai/provider_error.hpp"
#include "velda/genai/reply_blocks.hpp"

using namespace genai_test;
using nlohmann::json;
using velda::genai::import_module;
using velda::genai::PromptInput;
using velda::genai::ProviderError;

namespace {

// A second model that compiles and differs from kGoodModel, since it weighs x[1] twice. It is used
// where a test needs a valid formulation or revision that can be told apart from the good one.
const std::string kOtherModel =
    "range I = 1..2;\nfloat w[I] = ...;\ndvar float+ x[I];\nmaximize 2 * x[1] + x[2];\n"
    "subject to {\n  cap: sum(i in I) w[i] * x[i] <= 10;\n}\n";

// OpenAI chat bodies put the system message at index 0 and the user message at index 1.
// `get<std::string>` throws if the content is an array of parts, as it is when images are sent,
// which is why the image test parses the body directly.
std::string user_text(const fake::Received& r) {
  json body = json::parse(r.body);
  return body["messages"][1]["content"].get<std::string>();
}

std::string system_text(const fake::Received& r) {
  return json::parse(r.body)["messages"][0]["content"].get<std::string>();
}

// This is a substring match, so a progress line only needs to contain `part`.
bool has_line(const std::vector<std::string>& lines, const std::string& part) {
  for (const auto& l : lines)
    if (l.find(part) != std::string::npos) return true;
  return false;
}

}  // namespace

class MethodsTest : public GenaiTest {
 protected:
  std::string solve(const std::string& key,
                    const PromptInput& prompt = PromptInput::from_text("Two items, capacity 10.")) {
    return import_module(std::string("velda.genai.") + key)
        ->generative_solve(prompt, path("gen.mod"), path("gen.dat"), options());
  }
  std::string model_file() { return base::read_file(path("gen.mod")); }
  std::string data_file() { return base::read_file(path("gen.dat")); }
};

// Getting the same pointer from a second import shows that each module is loaded once and then
// kept.
TEST_F(MethodsTest, TheTableHoldsTheSevenMethodsAndNothingElse) {
  for (const char* key :
       {"velda_generative", "velda_standard", "velda_chain_of_thought", "velda_tree_of_thoughts",
        "velda_cafa", "velda_chain_of_experts", "velda_reflexion"}) {
    auto module = import_module(std::string("velda.genai.") + key);
    EXPECT_EQ(module->name(), std::string("velda.genai.") + key);
    EXPECT_EQ(module, import_module(std::string("velda.genai.") + key)) << "loaded once";
  }
  // These are rejected in turn: an unknown key, a key with the wrong case, a key without the
  // package prefix, a bare prefix, and a real module of the package that is not a method. The
  // message has the same form for all of them.
  for (const char* name : {"velda.genai.nope", "velda.genai.Velda_Generative", "velda_generative",
                           "velda.genai.", "velda.genai.model_discovery"}) {
    try {
      import_module(name);
      ADD_FAILURE() << name;
    } catch (const velda::genai::ModuleNotFoundError& e) {
      EXPECT_EQ(e.message(), std::string("No module named '") + name + "'");
    }
  }
}

TEST_F(MethodsTest, MorvixRepairsABrokenModelWithTheCompilersOwnMessage) {
  // Queuing a broken reply and then a fixed one makes exactly one repair round.
  fake.push_text(fake::code_reply(kBrokenModel, kGoodData));
  fake.push_text(fake::code_reply(kGoodModel, kGoodData, "Fixed the missing semicolon."));
  std::string assessment = solve("velda_generative");

  auto chats = fake.chats();
  ASSERT_EQ(chats.size(), 2u);
  // The checker is run here to get the exact compiler message that the repair request must quote
  // back to the provider.
  std::string error = velda::genai::check_model(kBrokenModel, kGoodData).error;
  ASSERT_FALSE(error.empty());
  EXPECT_NE(user_text(chats[1]).find(error), std::string::npos);
  EXPECT_NE(user_text(chats[1]).find(kBrokenModel), std::string::npos);
  EXPECT_NE(system_text(chats[0]).find("RIR reference"), std::string::npos);
  // The written files hold the code blocks with one trailing newline added.
  EXPECT_EQ(model_file(), std::string(kGoodModel) + "\n");
  EXPECT_EQ(data_file(), std::string(kGoodData) + "\n");
  EXPECT_EQ(assessment,
            "Check: the model compiles (2 variables, 1 constraint) after 1 repair round.\n"
            "Provider notes: Fixed the missing semicolon.");
  // `lines` is the progress output collected by the fixture.
  EXPECT_TRUE(has_line(lines, "does not compile"));
  EXPECT_TRUE(has_line(lines, "Calling OpenAI (gpt-test) for a repair"));
}

TEST_F(MethodsTest, MorvixStopsAfterTwoRepairRoundsAndSaysSo) {
  // The initial reply plus two repairs gives three chats; the method stops there and writes the
  // last broken model, without asking a fourth time.
  for (int i = 0; i < 3; ++i) fake.push_text(fake::code_reply(kBrokenModel, ""));
  std::string assessment = solve("velda_generative");
  EXPECT_EQ(fake.chats().size(), 3u);
  // `rfind(prefix, 0) == 0` is a starts-with test.
  EXPECT_EQ(assessment.rfind("Check: the model does not compile: ParseError", 0), 0u) << assessment;
  EXPECT_NE(assessment.find("after 2 repair rounds."), std::string::npos);
  EXPECT_EQ(model_file(), std::string(kBrokenModel) + "\n");
}

TEST_F(MethodsTest, StandardWritesTheFirstReplyUnchecked) {
  fake.push_text(fake::code_reply(kBrokenModel, "n = 1;", "Short note."));
  // Standard makes no compile check, so the assessment holds only the provider's notes, and the
  // broken model is written as it came.
  EXPECT_EQ(solve("velda_standard"), "Provider notes: Short note.");
  EXPECT_EQ(fake.chats().size(), 1u);
  EXPECT_EQ(model_file(), std::string(kBrokenModel) + "\n");
  EXPECT_EQ(data_file(), "n = 1;\n");
}

TEST_F(MethodsTest, AReplyWithoutCodeFailsTheRequest) {
  fake.push_text("I cannot help with that.");
  try {
    solve("velda_standard");
    ADD_FAILURE();
  } catch (const ProviderError& e) {
    EXPECT_EQ(e.message(), "OpenAI: the reply holds no RIR model");
  }
  // A reply without code fails before anything is written, so gen.mod is never created.
  EXPECT_FALSE(base::exists(path("gen.mod")));
}

TEST_F(MethodsTest, AReplyPastTheReadLimitFailsTheRequestAndWritesNothing) {
  // The data is padded to the read limit, so the whole reply, which adds the model and fences,
  // goes past it.
  const std::string long_reply =
      fake::code_reply(kGoodModel, fake::padded_data(kGoodData, velda::genai::kMaxReplyChars));
  struct Case {
    const char* method;
    std::vector<std::string> replies;  // the last one is too long
  };
  // In the chain of experts the three earlier stages succeed, and only the fourth reply (the
  // reviewer's) is too long.
  const Case cases[] = {
      {"velda_generative", {long_reply}},
      // The reviewer's cut reply is neither a correction nor an approval.
      {"velda_chain_of_experts",
       {"INTERPRETATION: two items", "FORMULATION: max x1 + x2",
        fake::code_reply(kGoodModel, kGoodData), long_reply}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    for (const std::string& reply : c.replies) fake.push_text(reply);
    try {
      solve(c.method);
      ADD_FAILURE() << "no failure";
    } catch (const ProviderError& e) {
      EXPECT_EQ(e.message(), "OpenAI: the reply was longer than the 2 MiB limit and was not used");
    }
    // No queued reply is left over, so each method made every call it was given and failed at the
    // long one, not earlier.
    EXPECT_EQ(fake.pending_texts(), 0u);
    EXPECT_FALSE(base::exists(path("gen.mod")));
    EXPECT_FALSE(base::exists(path("gen.dat")));
  }
}

TEST_F(MethodsTest, ChainOfThoughtSendsItsReasoningToProgress) {
  fake.push_text(fake::code_reply(kGoodModel, kGoodData,
                                  "Sets: items I = {1, 2}\nDecisions: x[i] >= 0\n"
                                  "Objective: maximise the sum"));
  std::string assessment = solve("velda_chain_of_thought");
  EXPECT_TRUE(has_line(lines, "Sets: items I = {1, 2}"));
  EXPECT_TRUE(has_line(lines, "Objective: maximise the sum"));
  EXPECT_NE(system_text(fake.chats()[0]).find("step by step"), std::string::npos);
  // With no repair needed, the assessment carries no round count, and notes that are shown as
  // progress are not repeated in it.
  EXPECT_EQ(assessment, "Check: the model compiles (2 variables, 1 constraint).");
}

TEST_F(MethodsTest, CafaAsksForCodeOnlyAndChecksOnce) {
  // One broken reply yields one chat: CAFA checks the code and reports the failure but does not
  // ask for a repair.
  fake.push_text(fake::code_reply(kBrokenModel, "", ""));
  std::string assessment = solve("velda_cafa");
  EXPECT_EQ(fake.chats().size(), 1u);
  EXPECT_NE(system_text(fake.chats()[0]).find("no prose"), std::string::npos);
  EXPECT_EQ(assessment.rfind("Check: the model does not compile", 0), 0u);
}

TEST_F(MethodsTest, TreeOfThoughtsJudgesAmongTheFormulationsThatCompile) {
  // Three formulations are requested, and the first one does not compile. The judge sees only
  // formulations 2 and 3, under their original numbers, and its "CHOICE: 3" picks kOtherModel.
  fake.push_text(fake::code_reply(kBrokenModel, kGoodData));
  fake.push_text(fake::code_reply(kGoodModel, kGoodData));
  fake.push_text(fake::code_reply(kOtherModel, kGoodData));
  fake.push_text("CHOICE: 3\nIt weighs the first item as the problem says.");
  std::string assessment = solve("velda_tree_of_thoughts");

  auto chats = fake.chats();
  ASSERT_EQ(chats.size(), 4u);
  std::string judged = user_text(chats[3]);
  EXPECT_EQ(judged.find("Formulation 1:"), std::string::npos);
  EXPECT_NE(judged.find("Formulation 2:"), std::string::npos);
  EXPECT_NE(judged.find("Formulation 3:"), std::string::npos);
  EXPECT_EQ(model_file(), kOtherModel + "\n");
  EXPECT_EQ(assessment.rfind("2 of 3 formulations compile; formulation 3 was chosen.\n", 0), 0u)
      << assessment;
}

TEST_F(MethodsTest, TreeOfThoughtsWithOneCompilingFormulationNeedsNoJudge) {
  fake.push_text(fake::code_reply(kBrokenModel, ""));
  fake.push_text(fake::code_reply(kBrokenModel, ""));
  fake.push_text(fake::code_reply(kGoodModel, kGoodData));
  solve("velda_tree_of_thoughts");
  // With a single compiling formulation, that one is written and no fourth (judging) call is made.
  EXPECT_EQ(fake.chats().size(), 3u);
  EXPECT_EQ(model_file(), std::string(kGoodModel) + "\n");
}

// The four calls are the interpreter, the formulator, the coder and the reviewer. Each one's text
// is passed in the next one's user message, and the reviewer also gets the compiler error for the
// coder's broken code.
TEST_F(MethodsTest, ChainOfExpertsPassesNotesOnAndTheReviewerSeesTheErrors) {
  fake.push_text("INTERPRETATION: two items");
  fake.push_text("FORMULATION: max x1 + x2");
  fake.push_text(fake::code_reply(kBrokenModel, kGoodData));
  fake.push_text(fake::code_reply(kGoodModel, kGoodData, "Added the semicolon."));
  std::string assessment = solve("velda_chain_of_experts");

  auto chats = fake.chats();
  ASSERT_EQ(chats.size(), 4u);
  EXPECT_NE(system_text(chats[0]).find("problem interpreter"), std::string::npos);
  EXPECT_NE(user_text(chats[1]).find("INTERPRETATION: two items"), std::string::npos);
  EXPECT_NE(user_text(chats[2]).find("FORMULATION: max x1 + x2"), std::string::npos);
  EXPECT_NE(system_text(chats[3]).find("reviewer"), std::string::npos);
  EXPECT_NE(user_text(chats[3]).find(velda::genai::check_model(kBrokenModel, kGoodData).error),
            std::string::npos);
  EXPECT_EQ(model_file(), std::string(kGoodModel) + "\n");
  EXPECT_EQ(assessment,
            "The reviewer corrected the code.\nCheck: the model compiles (2 variables, 1 "
            "constraint).");
}

TEST_F(MethodsTest, ReflexionRevisesAnInfeasibleModelAfterSolvingIt) {
  // Reflexion solves the model, so the solve in a child process is installed first. The infeasible
  // result is sent back with a request to reflect, and the second reply is the one written and
  // solved.
  install_genai_solve_in_child();
  fake.push_text(fake::code_reply(kInfeasibleModel, ""));
  fake.push_text(fake::code_reply(kGoodModel, kGoodData));
  std::string assessment = solve("velda_reflexion");

  auto chats = fake.chats();
  ASSERT_EQ(chats.size(), 2u);
  EXPECT_NE(user_text(chats[1]).find("status infeasible"), std::string::npos)
      << user_text(chats[1]);
  EXPECT_NE(user_text(chats[1]).find("Reflect"), std::string::npos);
  EXPECT_EQ(model_file(), std::string(kGoodModel) + "\n");
  EXPECT_EQ(assessment.rfind("The solve ended with status optimal, objective value 5", 0), 0u)
      << assessment;
  EXPECT_NE(assessment.find("After 1 reflection round."), std::string::npos);
}

TEST_F(MethodsTest, ImagesTravelWithTheFormulationRequest) {
  write(path("sketch.png"), png_bytes());
  fake.push_text(fake::code_reply(kGoodModel, kGoodData));
  solve("velda_standard", PromptInput::from_mapping("", {path("sketch.png")}));
  json body = json::parse(fake.chats()[0].body);
  // With an image, the user content becomes an array whose second part is the image.
  EXPECT_EQ(body["messages"][1]["content"][1]["type"], "image_url");

  // A .png name over plain text is refused while loading, before any request, so the chat count
  // stays at one.
  write(path("fake.png"), "plain text");
  try {
    solve("velda_standard", PromptInput::from_mapping("x", {path("fake.png")}));
    ADD_FAILURE();
  } catch (const ProviderError& e) {
    EXPECT_EQ(e.message(), "fake.png is not a supported image");
  }
  EXPECT_EQ(fake.chats().size(), 1u) << "no call for an image that cannot be sent";
}

// Writes the current model and data and asks the reflexion module for feedback on a question about
// them. The answer is a JSON object with the keys feedback, revised_model and revised_data.
class FeedbackTest : public MethodsTest {
 protected:
  json feedback(const velda::genai::CallOptions& opts) {
    base::write_file(path("m.mod"), kGoodModel);
    base::write_file(path("d.dat"), kGoodData);
    return import_module("velda.genai.velda_reflexion")
        ->generative_feedback(PromptInput::from_text("Why is x[2] zero?"), path("m.mod"),
                              path("d.dat"), opts);
  }
};

TEST_F(FeedbackTest, AnAnswerWithoutCodeHasNoRevisions) {
  fake.push_text("Because w[2] is larger, x[1] gives more per unit of capacity.");
  json result = feedback(options());
  EXPECT_EQ(result,
            (json{{"feedback", "Because w[2] is larger, x[1] gives more per unit of capacity."},
                  {"revised_model", ""},
                  {"revised_data", ""}}));
  std::string user = user_text(fake.chats()[0]);
  EXPECT_NE(user.find("Why is x[2] zero?"), std::string::npos);
  EXPECT_NE(user.find(kGoodModel), std::string::npos);
  EXPECT_NE(user.find(kGoodData), std::string::npos);
}

TEST_F(FeedbackTest, ProposedCodeBecomesARevisionWhenItDiffers) {
  fake.push_text(fake::code_reply(kOtherModel, kGoodData, "Weigh x[1] twice."));
  json result = feedback(options());
  EXPECT_EQ(result["feedback"], "Weigh x[1] twice.");
  EXPECT_EQ(result["revised_model"], kOtherModel + "\n");
  // A data block equal to the current data is not a revision, so revised_data stays empty while
  // the changed model is returned.
  EXPECT_EQ(result["revised_data"], "") << "the data block repeats the current data";
}

TEST_F(FeedbackTest, ARevisionThatDoesNotCompileIsFlagged) {
  fake.push_text(fake::code_reply(kBrokenModel, "", "Try this."));
  json result = feedback(options());
  EXPECT_EQ(result["revised_model"], std::string(kBrokenModel) + "\n");
  EXPECT_NE(result["feedback"].get<std::string>().find(
                "Note: with the proposed revision the model does not compile: ParseError"),
            std::string::npos);
  // The text says it; the result keeps the three keys of every answer.
  std::vector<std::string> keys;
  // `nlohmann::json` objects keep their keys in sorted order, which is why "revised_data" comes
  // before "revised_model".
  for (const auto& [key, value] : result.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"feedback", "revised_data", "revised_model"}));
}

TEST_F(FeedbackTest, AnAnswerPastTheReadLimitOffersNoRevision) {
  fake.push_text(fake::code_reply(
      kOtherModel, fake::padded_data(kGoodData, velda::genai::kMaxReplyChars), "Weigh x[1]."));
  // An answer past the limit is replaced by a fixed note, and no revision is taken from it.
  EXPECT_EQ(feedback(options()),
            (json{{"feedback", "The answer was longer than the 2 MiB limit and was not used."},
                  {"revised_model", ""},
                  {"revised_data", ""}}));
}

TEST_F(FeedbackTest, NoModelSelectedFailsBeforeAnyCall) {
  // With no provider, a provider alone, or a model alone, the call fails; both a provider and a
  // model must be set.
  for (auto opts :
       {velda::genai::CallOptions{}, velda::genai::CallOptions{.llm_provider = "openai"},
        velda::genai::CallOptions{.model_name = "m"}}) {
    try {
      feedback(opts);
      ADD_FAILURE();
    } catch (const ProviderError& e) {
      EXPECT_EQ(e.message(), "No GenAI model selected.");
    }
  }
  EXPECT_TRUE(fake.received().empty());
}

TEST_F(MethodsTest, TheKeyAppearsInNoRecordErrorOrFile) {
  fake.push_text(fake::code_reply(kBrokenModel, kGoodData));
  fake.push_text(fake::code_reply(kGoodModel, kGoodData));
  solve("velda_generative");
  // The 401 body contains the key itself. The error built from it must still leave the key out.
  fake.push_raw({401, std::string(R"({"error":{"message":"bad key )") + kKey + R"("}})"});
  std::string error;
  try {
    solve("velda_standard");
  } catch (const ProviderError& e) {
    error = e.message();
  }
  EXPECT_NE(error.find("HTTP 401"), std::string::npos);
  EXPECT_EQ(error.find(kKey), std::string::npos) << error;
  std::string logged = logs.all_text();
  EXPECT_NE(logged.find("request provider=OpenAI model=gpt-test"), std::string::npos) << logged;
  EXPECT_EQ(logged.find(kKey), std::string::npos);
  EXPECT_EQ(logged.find("Bearer"), std::string::npos);
  EXPECT_EQ(logged.find(fake.url()), std::string::npos) << "no address is logged";
  for (const auto& l : lines) EXPECT_EQ(l.find(kKey), std::string::npos);
  // The files written by the first solve must not hold the key either.
  EXPECT_EQ(all_files().find(kKey), std::string::npos);
}
