/*
 * Shared steps of a generative method. A MethodCall holds the chosen provider, the model name, the
 * prompt and its loaded images, and each ask sends one request, reporting progress and logging its
 * size and timing. generative_solve builds the call, lets the method's generate produce a draft
 * and an assessment, then writes the draft's model and data to the given paths. The draft helpers
 * take the model and data blocks out of a reply, check them, and ask for a repair with the
 * compiler's errors.
 */
#include "velda/genai/method_kit.hpp"

#include <chrono>
#include <cstdio>

#include "base/long_text.hpp"
#include "base/paths.hpp"
#include "base/text.hpp"
#include "velda/genai/provider_error.hpp"
#include "velda/genai/reply_blocks.hpp"

namespace velda::genai {
namespace {

std::string seconds_text(double seconds) {
  char buffer[32];
  // One decimal place, for the progress line and the log: 12.04 seconds shows as "12.0".
  std::snprintf(buffer, sizeof buffer, "%.1f", seconds);
  return buffer;
}

bool blank(const std::optional<std::string>& text) {
  // An absent value and one that base::strip leaves empty both count as blank.
  return !text || base::strip(*text).empty();
}

}  // namespace

MethodCall::MethodCall(const std::string& module_name, const PromptInput& prompt,
                       const CallOptions& options)
    : log_(base::log::get(module_name)), prompt_(prompt), progress_(options.progress) {
  // The provider and the model must both be set and not blank before any provider is made or image
  // read.
  if (blank(options.llm_provider) || blank(options.model_name))
    throw ProviderError("No GenAI model selected.");
  model_name_ = *options.model_name;
  provider_ = make_provider(*options.llm_provider);
  // Images are loaded only for a mapping prompt, in the forms the chosen provider accepts, so
  // make_provider must run first; a bad file throws here, before any request is sent.
  if (prompt.is_mapping) images_ = load_images(prompt.images, provider_->accepted_images());
}

void MethodCall::say(const std::string& line) const {
  // Progress lines are dropped when no callback was given.
  if (progress_) progress_(line);
}

std::string MethodCall::ask(const std::string& step, const std::string& system,
                            const std::string& user, bool with_images) {
  ChatRequest request{model_name_, system, user, {}};
  size_t image_bytes = 0;
  // Images go only when asked for; image_bytes then sums the sizes sent, for the log.
  if (with_images) {
    request.images = images_;
    for (const auto& image : images_) image_bytes += image.bytes;
  }
  say("Calling " + std::string(provider_->label()) + " (" + model_name_ + ") for " + step + "...");
  log_.debug(
      "request provider=%s model=%s step=%s system_chars=%s user_chars=%s images=%s "
      "image_bytes=%s",
      {provider_->label(), model_name_, step, std::to_string(system.size()),
       std::to_string(user.size()), std::to_string(request.images.size()),
       std::to_string(image_bytes)});
  // steady_clock measures the wait, so a change of the wall clock cannot skew it.
  auto started = std::chrono::steady_clock::now();
  std::string reply = provider_->chat(request);
  double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  log_.debug("reply provider=%s step=%s chars=%s seconds=%s",
             {provider_->label(), step, std::to_string(reply.size()), seconds_text(seconds)});
  say(std::string(provider_->label()) + " answered in " + seconds_text(seconds) + " s.");
  return reply;
}

std::string problem_text(const std::string& prompt_text) {
  return "Problem description:\n" + prompt_text;
}

std::string draft_blocks(const Draft& draft) {
  return "```rir-model\n" + draft.model + "```\n\n```rir-data\n" + draft.data + "```\n";
}

std::optional<Draft> draft_in_reply(const MethodCall& call, const std::string& reply) {
  ReplyCode code = extract_blocks(reply);
  // A reply over the limit is refused with an error rather than being read as holding no model.
  if (code.too_long)
    throw ProviderError(std::string(call.provider_label()) + ": the reply was longer than the " +
                        reply_limit_text() + " limit and was not used");
  // No model block, or a blank one, gives nullopt; a missing data block becomes empty data.
  if (blank(code.model)) return std::nullopt;
  return Draft{*code.model, code.data.value_or(""), code.notes};
}

Draft draft_from_reply(const MethodCall& call, const std::string& reply) {
  std::optional<Draft> draft = draft_in_reply(call, reply);
  // The strict form of draft_in_reply: where it finds no model, this throws.
  if (!draft)
    throw ProviderError(std::string(call.provider_label()) + ": the reply holds no RIR model");
  return std::move(*draft);
}

CheckResult check_draft(MethodCall& call, const Draft& draft) {
  CheckResult result = check_model(draft.model, draft.data);
  call.say("Check: the model " + result.summary() + ".");
  return result;
}

Draft repair_draft(MethodCall& call, const std::string& system, const Draft& draft,
                   const std::string& errors) {
  // The repair prompt repeats the problem, the previous draft in its fenced blocks and the
  // compiler's errors, and the reply must again hold a model or draft_from_reply throws.
  std::string user = problem_text(call.prompt_text()) + "\n\nYour previous answer:\n" +
                     draft_blocks(draft) + "\nThe RIR compiler reported:\n" + errors +
                     "\n\nCorrect the model and the data so that they compile, and answer with "
                     "the complete corrected blocks.";
  return draft_from_reply(call, call.ask("a repair", system, user));
}

void write_draft(const Draft& draft, const std::string& model_path, const std::string& data_path) {
  // The model is written first; if that write throws, the data file is not written.
  base::write_file(model_path, draft.model);
  base::write_file(data_path, draft.data);
}

std::string notes_line(const std::string& notes) {
  // Notes are stripped and shortened by base::cut_short with a limit of 600 and "..."; blank notes
  // give an empty string.
  std::string text = base::strip(notes);
  if (text.empty()) return "";
  return "Provider notes: " + base::cut_short(text, 600, "...");
}

std::string MethodBase::generative_solve(const PromptInput& prompt_input,
                                         const std::string& model_path,
                                         const std::string& data_path,
                                         const CallOptions& options) const {
  MethodCall call(name(), prompt_input, options);
  auto [draft, assessment] = generate(call, model_path, data_path);
  // write_draft runs only when generate returns without throwing.
  write_draft(draft, model_path, data_path);
  return assessment;
}

}  // namespace velda::genai
