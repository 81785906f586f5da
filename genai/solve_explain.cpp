// Solve & Explain: the current model and data are saved and solved; after a successful solve
// a worker thread asks the default GenAI method to explain the result in plain language and
// appends the answer to the solve's session before the operation ends.
#include <nlohmann/json.hpp>

#include "base/carry_on.hpp"
#include "base/log.hpp"
#include "editors/editor_kinds.hpp"
#include "genai/request_plumbing.hpp"
#include "velda/velda_ide_bootstrap.hpp"

namespace {

constexpr const char* kExplainPreamble =
    "Translate the following optimization solution into clear, non-technical language "
    "targeting a lay user. Include key findings and suggested next steps.\n\nSolution:\n";

}  // namespace

namespace genai_area {

// A value as indented (2), key-sorted, ASCII-only JSON; NaN and infinities become null.
std::string sorted_ascii_json(const Json& value) {
  const nlohmann::json sorted = value;  // std::map keys: sorted by code point
  return sorted.dump(2, ' ', true, nlohmann::json::error_handler_t::replace);
}

// The explanation text of a feedback result: its "feedback" text when present and not
// false; a text stays itself. A mapping without one is shown whole, as the same indented,
// key-sorted JSON as the solution. A "feedback" that is no text cannot be shown and fails.
std::string explanation_text(const Json& result) {
  if (result.is_string()) return result.get<std::string>();
  if (!result.is_object()) return base::str(result);
  auto it = result.find("feedback");
  if (it != result.end() && base::truthy(*it)) {
    if (!it->is_string())
      throw base::Error("TypeError", "can only concatenate str (not \"" +
                                         std::string(it->type_name()) + "\") to str");
    return it->get<std::string>();
  }
  try {
    return sorted_ascii_json(result);
  } catch (const std::exception&) {
    return base::str(result);
  }
}

}  // namespace genai_area

void GenaiPart::_genai_solve_and_explain() {
  const auto [model_path, data_path] =
      window()._ensure_model_data_saved(std::nullopt, std::nullopt, "Solve & Explain");
  if (!model_path || model_path->empty()) return;
  try {
    window().model_file = model_path;
    window().data_file = data_path;
    base::carry_on(base::log::WINDOW_CHANNEL, [&] {
      editors::title_tab(window(), editors::MODEL_EDITOR);
      editors::title_tab(window(), editors::DATA_EDITOR);
    });
    window().highlight(window().model_text, false);
    window().highlight(window().data_text, true);
  } catch (const std::exception&) {
    // Cosmetic: the solve runs all the same.
  }
  window().run_model(true, model_path, data_path);
}

void GenaiPart::_run_feedback(const OperationPtr& operation, const Json& result) {
  genai_area::RequestCall call;
  // A missing provider or model is the package's to refuse ("No GenAI model selected.").
  call.provider = genai_provider && !genai_provider->empty() ? genai_provider : std::nullopt;
  call.model = genai_model && !genai_model->empty() ? genai_model : std::nullopt;
  call.logger_name = velda::genai::kDefaultModuleName;
  VUZOVU* w = &window();
  auto append = [w, operation](const tk::JobContext& job, const std::string& text) {
    job.post([w, operation, text] { w->_append_output(text, operation->session_id); });
  };
  _run_genai_job(
      operation, std::move(call),
      [w, operation, result, append](const genai_area::RequestCall& call,
                                     const tk::JobContext& job) -> std::function<void()> {
        std::string solution;
        try {
          solution = genai_area::sorted_ascii_json(result);
        } catch (const std::exception&) {
          solution = base::str(result);
        }
        const std::string prompt = kExplainPreamble + solution;
        const std::string model_path = operation->model_file.value_or("");
        const std::string data_path = operation->data_file.value_or("");
        append(job, "\n[GenAI] Requesting explanation...\n");
        Json feedback;
        try {
          // The explanation shows no progress lines: only its answer joins the session.
          feedback =
              velda::genai::import_module(velda::genai::kDefaultModuleName)
                  ->generative_feedback(PromptInput::from_text(prompt), model_path, data_path,
                                        {.model_name = call.model, .llm_provider = call.provider});
        } catch (const std::exception&) {
          return [w, operation] {
            w->_append_output("\n[GenAI] Error requesting explanation:\n", operation->session_id);
          };
        }
        const std::string text = genai_area::explanation_text(feedback);
        return [w, operation, text] {
          w->_append_output("\n[GenAI] Explanation:\n" + text + "\n", operation->session_id);
          w->status_var.set("GenAI: explanation complete");
        };
      },
      [w, operation](const genai_area::Failure&) {
        w->_append_output("\n[GenAI] Explanation failed.\n", operation->session_id);
      });
}
