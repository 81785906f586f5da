#pragma once
// Lists the models each provider offers, in the provider's own order. A provider without its
// key, one that cannot be reached or one that answers with an error lists nothing; the
// failure is logged on "velda.genai.model_discovery" (no key, no key-bearing address).
#include <string>
#include <vector>

namespace velda::genai {

// OPENAI_API_KEY, OPENAI_BASE_URL (default https://api.openai.com/v1): GET {base}/models.
std::vector<std::string> list_openai_models();
// GEMINI_API_KEY, GEMINI_BASE_URL: every page of GET {base}/models; the names without the
// "models/" prefix, only models that can generate content.
std::vector<std::string> list_gemini_models();
// OLLAMA_HOST (read as ollama_host.hpp says; default http://127.0.0.1:11434): GET
// {host}/api/tags; no key needed.
std::vector<std::string> list_ollama_models();

}  // namespace velda::genai
