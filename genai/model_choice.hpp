#pragma once
// The rules of the GenAI menu that need no window: the providers in menu order, the models
// a discovery found for each, the order of a provider's items and which model a rebuild
// selects. A model list maps provider key -> model names in the order the listing gave them.
// (The GenAI package's own provider, the client that calls an API, is velda::genai::Provider.)
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "base/text.hpp"
#include "velda/genai/model_discovery.hpp"

namespace genai_area {

// A provider as the GenAI menu offers it: its key (in the settings and the model lists), its
// cascade's label and the package's listing of its models (called off the window's thread).
struct MenuProvider {
  const char* key;
  const char* label;
  std::vector<std::string> (*list_models)();
};
// In menu order, which is also the order model discovery calls the listings in.
inline constexpr std::array<MenuProvider, 3> MENU_PROVIDERS{
    {{"openai", "OpenAI", velda::genai::list_openai_models},
     {"google", "Gemini", velda::genai::list_gemini_models},
     {"ollama", "Ollama", velda::genai::list_ollama_models}}};

// The models listed for `provider_key`, empty when the key is missing or holds no list.
std::vector<std::string> models_of(const base::Json& provider_models,
                                   const std::string& provider_key);
// Whether any provider lists a model.
bool has_models(const base::Json& provider_models);
// A provider's items in menu order: ascending by code point, repeats kept.
std::vector<std::string> menu_order(std::vector<std::string> models);

// The model a rebuild selects. `announce` says it becomes the chosen model (which saves
// the settings); without it only the menu's mark is set.
struct Selection {
  std::string provider;
  std::string model;
  bool announce;
  bool operator==(const Selection&) const = default;
};
struct ModelPair {
  std::optional<std::string> provider;
  std::optional<std::string> model;
  bool set() const { return provider && model && !provider->empty() && !model->empty(); }
};
// After a rebuild with models: the chosen model when still offered (mark only); else the
// desired one when offered; else nothing while a model is chosen; else the first model of
// the first provider that lists one, in listing order.
std::optional<Selection> restore_selection(const base::Json& provider_models,
                                           const ModelPair& chosen, const ModelPair& desired);

}  // namespace genai_area
