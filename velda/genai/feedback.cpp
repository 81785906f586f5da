// The feedback of every method module: answers a question about the saved model and data,
// with a revision only when the reply gives changed code in a block marked as the whole
// revised model or data. A revision that does not compile is still offered; the feedback
// text then says so, with the core's message. An answer too long to be read offers no
// revision and says so.
#include <sys/stat.h>

#include "base/paths.hpp"
#include "base/text.hpp"
#include "velda/genai/method_kit.hpp"
#include "velda/genai/reply_blocks.hpp"
#include "velda/genai/rir_prompt.hpp"

namespace velda::genai {
namespace {

constexpr long kMaxSourceBytes = 8l << 20;

// The file's text; an absent path reads as empty. Throws base::IOError.
std::string read_source(const std::string& path) {
  if (path.empty() || !base::exists(path)) return "";
  struct stat st {};
  if (!base::is_regular_file(path) || ::stat(path.c_str(), &st) != 0 ||
      st.st_size > kMaxSourceBytes)
    throw base::IOError(base::basename(path) + " is not a regular file of at most 8 MB");
  return base::read_file(path);
}

bool same_code(const std::string& a, const std::string& b) {
  return base::strip(a) == base::strip(b);
}

}  // namespace

base::Json MethodBase::generative_feedback(const PromptInput& prompt_input,
                                           const std::string& model_path,
                                           const std::string& data_path,
                                           const CallOptions& options) const {
  MethodCall call(name(), prompt_input, options);
  std::string model = read_source(model_path);
  std::string data = read_source(data_path);
  std::string system = system_prompt(
      "You are an expert in mathematical optimisation who reviews models written in RIR.",
      "Answer the user's question about the model and data below in plain prose. Only when you "
      "propose changes, add the complete revised model in a block opened with ```rir-model "
      "and/or the complete revised data in a block opened with ```rir-data; give no code "
      "blocks otherwise.",
      false);
  std::string user = "Question:\n" + prompt_input.text + "\n\nCurrent model:\n```rir-model\n" +
                     model + "\n```\n\nCurrent data:\n```rir-data\n" + data + "\n```\n";
  std::string reply = call.ask("the answer", system, user, true);
  ReplyAnswer answer = extract_answer(reply);

  std::string revised_model, revised_data;
  if (answer.revised_model && !base::strip(*answer.revised_model).empty() &&
      !same_code(*answer.revised_model, model))
    revised_model = *answer.revised_model;
  if (answer.revised_data && !same_code(*answer.revised_data, data))
    revised_data = *answer.revised_data;
  std::string feedback = answer.text;
  const bool revised = !revised_model.empty() || !revised_data.empty();
  if (answer.too_long)  // read not at all, so neither revised nor empty
    feedback = "The answer was longer than the " + reply_limit_text() + " limit and was not used.";
  else if (feedback.empty())
    feedback = revised ? "The answer holds a revision and no other text." : "The answer was empty.";
  if (revised) {
    CheckResult check = check_draft(call, Draft{revised_model.empty() ? model : revised_model,
                                                revised_data.empty() ? data : revised_data, ""});
    if (!check.ok) {
      feedback += "\n\nNote: with the proposed revision the model " + check.summary() + ".";
    }
  }
  base::Json result = base::Json::object();
  result["feedback"] = base::strip(feedback);
  result["revised_model"] = revised_model;
  result["revised_data"] = revised_data;
  return result;
}

}  // namespace velda::genai
