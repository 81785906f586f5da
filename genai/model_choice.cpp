/*
 * Pure functions over a JSON object that maps provider keys to arrays of model names: reading one
 * provider's list, testing whether any list holds a model, sorting a list for the menu, and
 * picking which model a menu rebuild marks. restore_selection checks each pair through offers,
 * which is built on models_of, and falls back to the first model in MENU_PROVIDERS order.
 * Malformed input reads as no models rather than as an error: a value that is not an object, a
 * missing key or a value that is not an array.
 */
#include "genai/model_choice.hpp"

#include <algorithm>

namespace genai_area {

std::vector<std::string> models_of(const base::Json& provider_models,
                                   const std::string& provider_key) {
  std::vector<std::string> out;
  if (!provider_models.is_object()) return out;
  auto found = provider_models.find(provider_key);
  if (found == provider_models.end() || !found->is_array()) return out;
  for (const base::Json& name : *found)
    out.push_back(name.is_string() ? name.get<std::string>() : base::str(name));
  return out;
}

bool has_models(const base::Json& provider_models) {
  if (!provider_models.is_object()) return false;
  for (const auto& [key, models] : provider_models.items())
    if (models.is_array() && !models.empty()) return true;
  return false;
}

std::vector<std::string> menu_order(std::vector<std::string> models) {
  // std::string compares bytes as unsigned, which orders UTF-8 texts by code point.
  std::sort(models.begin(), models.end());
  return models;
}

namespace {

bool offers(const base::Json& provider_models, const ModelPair& pair) {
  std::vector<std::string> models = models_of(provider_models, *pair.provider);
  return std::find(models.begin(), models.end(), *pair.model) != models.end();
}

}  // namespace

std::optional<Selection> restore_selection(const base::Json& provider_models,
                                           const ModelPair& chosen, const ModelPair& desired) {
  if (chosen.set() && offers(provider_models, chosen))
    return Selection{*chosen.provider, *chosen.model, false};
  if (desired.set() && offers(provider_models, desired))
    return Selection{*desired.provider, *desired.model, true};
  // When the chosen model has vanished and the desired one is not offered either, nothing is
  // marked, so a rebuild does not replace the user's choice with an arbitrary first model.
  if (chosen.set()) return std::nullopt;
  for (const MenuProvider& p : MENU_PROVIDERS) {
    std::vector<std::string> models = models_of(provider_models, p.key);
    if (!models.empty()) return Selection{p.key, models.front(), true};
  }
  return std::nullopt;
}

}  // namespace genai_area
