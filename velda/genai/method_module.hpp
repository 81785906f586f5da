#pragma once
// The method modules of the GenAI package: a fixed table compiled in, looked up by full name
// "velda.genai." + key (velda_generative, velda_standard, velda_chain_of_thought,
// velda_tree_of_thoughts, velda_cafa, velda_chain_of_experts, velda_reflexion). A name not in
// the table fails as a missing module does. Each module logs on the channel of its own name.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/error.hpp"
#include "base/text.hpp"
#include "velda/genai/prompt_input.hpp"
#include "velda/genai/provider_error.hpp"

namespace velda::genai {

inline constexpr const char* kPackagePrefix = "velda.genai.";
inline constexpr const char* kDefaultModuleName = "velda.genai.velda_generative";

// Takes one short line per call, on the calling (worker) thread.
using Progress = std::function<void(const std::string&)>;

// The keyword arguments of a call, given by name:
// {.model_name = "gpt-4o-mini", .llm_provider = "openai", .progress = fn}.
// llm_provider is "openai", "google" or "ollama"; an empty progress wants no lines.
struct CallOptions {
  std::optional<std::string> model_name{};
  std::optional<std::string> llm_provider{};
  Progress progress{};
};

class MethodModule {
 public:
  virtual ~MethodModule() = default;
  // "velda.genai." + key; also the name of the module's log channel.
  virtual const std::string& name() const = 0;

  // Generates a model and its data from the prompt and writes them (UTF-8) to model_path
  // and data_path. Returns the assessment: a short text, empty when there is none.
  // Throws ProviderError (and other base::Error kinds) on failure.
  virtual std::string generative_solve(const PromptInput& prompt_input,
                                       const std::string& model_path, const std::string& data_path,
                                       const CallOptions& options) const = 0;

  // Answers the prompt about the model and data saved at the two paths. Returns the
  // mapping {"feedback": text, "revised_model": text, "revised_data": text}; a revision is
  // non-empty only when the reply proposes changed code. Without a provider or a model it
  // throws ProviderError("No GenAI model selected.") before any call.
  virtual base::Json generative_feedback(const PromptInput& prompt_input,
                                         const std::string& model_path,
                                         const std::string& data_path,
                                         const CallOptions& options) const = 0;
};
using ModulePtr = std::shared_ptr<const MethodModule>;

// What a name outside the table raises: "No module named '<name>'".
class ModuleNotFoundError : public base::Error {
 public:
  explicit ModuleNotFoundError(const std::string& name)
      : base::Error("ModuleNotFoundError", "No module named '" + name + "'") {}
};

// The module of that full name; the same object on every call. Thread-safe.
ModulePtr import_module(const std::string& full_name);

// Puts `module` in the place of the table's entry of that name (tests that need a module
// which fails or answers in a set way); an empty pointer restores the built-in entry.
void replace_module(const std::string& full_name, ModulePtr module);

}  // namespace velda::genai
