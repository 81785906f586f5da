// Model discovery: each listing asks its provider once; a failure is logged and lists nothing.
#include "velda/genai/model_discovery.hpp"

#include "base/log.hpp"
#include "velda/genai/http_client.hpp"
#include "velda/genai/provider_error.hpp"
#include "velda/genai/providers.hpp"

namespace velda::genai {
namespace {

std::vector<std::string> list_of(const std::string& provider_key) {
  base::log::Logger& log = base::log::get("velda.genai.model_discovery");
  TransferScope scope;
  std::unique_ptr<Provider> provider = make_provider(provider_key);
  if (!provider->configured()) {
    log.debug("%s: no key set; listing nothing", {provider->label()});
    return {};
  }
  try {
    std::vector<std::string> names = provider->list_models();
    log.debug("%s: %s models", {provider->label(), std::to_string(names.size())});
    return names;
  } catch (const ProviderError& e) {
    // A local Ollama that is not running is a normal state, not worth a warning.
    bool absent =
        provider_key == "ollama" && e.message().find("cannot connect") != std::string::npos;
    log.log(absent ? base::log::INFO : base::log::WARNING, "Listing the models failed: %s",
            {e.message()});
    return {};
  }
}

}  // namespace

std::vector<std::string> list_openai_models() {
  return list_of("openai");
}
std::vector<std::string> list_gemini_models() {
  return list_of("google");
}
std::vector<std::string> list_ollama_models() {
  return list_of("ollama");
}

}  // namespace velda::genai
