// Model discovery: no provider is reachable from this build yet, so each list is empty.
#include "velda/genai/model_discovery.hpp"

namespace velda::genai {

std::vector<std::string> list_openai_models() {
  return {};
}
std::vector<std::string> list_gemini_models() {
  return {};
}
std::vector<std::string> list_ollama_models() {
  return {};
}

}  // namespace velda::genai
