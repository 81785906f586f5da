#pragma once
// Lists the models each provider offers.
#include <string>
#include <vector>

namespace velda::genai {

std::vector<std::string> list_openai_models();
std::vector<std::string> list_gemini_models();
std::vector<std::string> list_ollama_models();

}  // namespace velda::genai
