#pragma once
// A method module whose answers the test scripts: it writes the files it is told to, calls
// progress from its own and from a second thread, can raise, and can wait for a release.
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "base/paths.hpp"
#include "velda/genai/method_module.hpp"

namespace genai_test {

class ScriptedModule : public velda::genai::MethodModule {
 public:
  explicit ScriptedModule(std::string name = velda::genai::kDefaultModuleName)
      : name_(std::move(name)) {}
  const std::string& name() const override { return name_; }

  // What generative_solve writes (nothing for a file left as none) and returns.
  std::optional<std::string> model_text = "model text\n";
  std::optional<std::string> data_text = "data text\n";
  std::string assessment;
  // What generative_feedback returns.
  base::Json feedback = base::Json::object();
  // Raised by both calls when set: kind and message.
  std::optional<std::pair<std::string, std::string>> raise;
  // Progress lines sent before answering: the first from the calling thread, the second from
  // another thread.
  std::vector<std::string> progress_lines;
  // When set, the call waits until release() after its progress lines.
  bool hold = false;

  void release() {
    std::lock_guard<std::mutex> lock(mutex_);
    released_ = true;
    cv_.notify_all();
  }
  // The arguments of the last call.
  mutable std::string last_model_path, last_data_path;
  mutable std::optional<std::string> last_provider, last_model;
  mutable velda::genai::PromptInput last_prompt;
  mutable int calls = 0;

  std::string generative_solve(const velda::genai::PromptInput& prompt,
                               const std::string& model_path, const std::string& data_path,
                               const velda::genai::CallOptions& options) const override {
    run(prompt, model_path, data_path, options);
    if (model_text) base::write_file(model_path, *model_text);
    if (data_text) base::write_file(data_path, *data_text);
    return assessment;
  }

  base::Json generative_feedback(const velda::genai::PromptInput& prompt,
                                 const std::string& model_path, const std::string& data_path,
                                 const velda::genai::CallOptions& options) const override {
    run(prompt, model_path, data_path, options);
    return feedback;
  }

 private:
  void run(const velda::genai::PromptInput& prompt, const std::string& model_path,
           const std::string& data_path, const velda::genai::CallOptions& options) const {
    ++calls;
    last_prompt = prompt;
    last_model_path = model_path;
    last_data_path = data_path;
    last_provider = options.llm_provider;
    last_model = options.model_name;
    if (options.progress) {
      for (size_t i = 0; i < progress_lines.size(); ++i) {
        if (i % 2 == 0) {
          options.progress(progress_lines[i]);
        } else {
          std::thread([&] { options.progress(progress_lines[i]); }).join();
        }
      }
    }
    if (hold) {
      std::unique_lock<std::mutex> lock(mutex_);
      cv_.wait(lock, [this] { return released_; });
    }
    if (raise) throw base::Error(raise->first, raise->second);
  }

  std::string name_;
  mutable std::mutex mutex_;
  mutable std::condition_variable cv_;
  bool released_ = false;
};

// Puts a scripted module in the place of the default method for the life of the object.
class ScriptedDefault {
 public:
  ScriptedDefault() : module(std::make_shared<ScriptedModule>()) {
    velda::genai::replace_module(velda::genai::kDefaultModuleName, module);
  }
  ~ScriptedDefault() {
    module->release();
    velda::genai::replace_module(velda::genai::kDefaultModuleName, nullptr);
  }
  std::shared_ptr<ScriptedModule> module;
};

}  // namespace genai_test
