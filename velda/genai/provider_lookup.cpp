// The provider of a provider key.
#include "velda/genai/provider_error.hpp"
#include "velda/genai/providers.hpp"

namespace velda::genai {

// The three factories are declared only here, not in providers.hpp, so other code reaches them
// through make_provider.
std::unique_ptr<Provider> make_openai_provider();
std::unique_ptr<Provider> make_gemini_provider();
std::unique_ptr<Provider> make_ollama_provider();

// Keys match exactly and case-sensitively: "OpenAI" or " openai" throws. The key "google" selects
// the Gemini provider.
std::unique_ptr<Provider> make_provider(const std::string& provider_key) {
  if (provider_key == "openai") return make_openai_provider();
  if (provider_key == "google") return make_gemini_provider();
  if (provider_key == "ollama") return make_ollama_provider();
  throw ProviderError("Unknown GenAI provider: " + provider_key);
}

}  // namespace velda::genai
