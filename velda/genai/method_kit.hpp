#pragma once
// What the seven method modules share: one method call's provider, model, images, progress
// and log channel; asking the provider; reading drafts out of replies; checking, repairing
// and writing them; and the feedback that every module gives the same way.
#include <memory>
#include <optional>
#include <string>

#include "base/log.hpp"
#include "velda/genai/http_client.hpp"
#include "velda/genai/images.hpp"
#include "velda/genai/method_module.hpp"
#include "velda/genai/model_check.hpp"
#include "velda/genai/providers.hpp"

namespace velda::genai {

// A model and its data as a reply gave them, with the reply's prose.
struct Draft {
  std::string model;
  std::string data;
  std::string notes;
};

class MethodCall {
 public:
  // Throws ProviderError("No GenAI model selected.") without a provider or a model, and the
  // image errors of load_images, before any call.
  MethodCall(const std::string& module_name, const PromptInput& prompt, const CallOptions& options);
  MethodCall(const MethodCall&) = delete;
  MethodCall& operator=(const MethodCall&) = delete;

  // One chat turn, reported to progress and logged (sizes and times only). `with_images`
  // sends the prompt's images along.
  std::string ask(const std::string& step, const std::string& system, const std::string& user,
                  bool with_images = false);
  // One line to progress (nothing when no progress was given).
  void say(const std::string& line) const;
  base::log::Logger& log() const { return log_; }
  const std::string& prompt_text() const { return prompt_.text; }
  const char* provider_label() const { return provider_->label(); }

 private:
  TransferScope scope_;
  base::log::Logger& log_;
  const PromptInput& prompt_;
  Progress progress_;
  std::string model_name_;
  std::unique_ptr<Provider> provider_;
  std::vector<ImagePart> images_;
};

// The user text that states the problem.
std::string problem_text(const std::string& prompt_text);
// A draft as fenced blocks, to send it back.
std::string draft_blocks(const Draft& draft);
// The draft in a reply, or nothing when it holds no model block. A reply too long to be read
// (see kMaxReplyChars) gives no draft: it throws ProviderError, so nothing is written from it.
std::optional<Draft> draft_in_reply(const MethodCall& call, const std::string& reply);
// The draft in a reply; throws ProviderError when the reply holds no model block.
Draft draft_from_reply(const MethodCall& call, const std::string& reply);
// Checks the draft with the core and reports the outcome to progress.
CheckResult check_draft(MethodCall& call, const Draft& draft);
// Asks for a corrected draft, sending the draft and the exact error messages back.
Draft repair_draft(MethodCall& call, const std::string& system, const Draft& draft,
                   const std::string& errors);
// Writes the model and the data (UTF-8, as given).
void write_draft(const Draft& draft, const std::string& model_path, const std::string& data_path);
// "Provider notes: ..." cut short, or nothing when the notes are empty.
std::string notes_line(const std::string& notes);

// A method module: its name, its own generation, and the shared feedback.
class MethodBase : public MethodModule {
 public:
  explicit MethodBase(const std::string& key) : name_(kPackagePrefix + key) {}
  const std::string& name() const override { return name_; }
  std::string generative_solve(const PromptInput& prompt_input, const std::string& model_path,
                               const std::string& data_path,
                               const CallOptions& options) const override;
  base::Json generative_feedback(const PromptInput& prompt_input, const std::string& model_path,
                                 const std::string& data_path,
                                 const CallOptions& options) const override;

 protected:
  // Generates the draft to write; returns it with the assessment. The two paths are the
  // files that will receive the draft (a method may write drafts there on its way).
  virtual std::pair<Draft, std::string> generate(MethodCall& call, const std::string& model_path,
                                                 const std::string& data_path) const = 0;

 private:
  std::string name_;
};

}  // namespace velda::genai
