#pragma once
// The three LLM providers over their public HTTP APIs, one small class each: listing the
// models and one chat turn (a system text, a user text and images).
#include <memory>
#include <string>
#include <vector>

#include "velda/genai/images.hpp"

namespace velda::genai {

struct ChatRequest {
  std::string model;
  std::string system;
  std::string user;
  std::vector<ImagePart> images;
};

class Provider {
 public:
  virtual ~Provider() = default;
  // "OpenAI", "Gemini" or "Ollama": how messages name the provider.
  virtual const char* label() const = 0;
  // Whether the provider can be called (its key is set; Ollama needs none).
  virtual bool configured() const = 0;
  // The image forms its chat API documents; other images are sent to it as PNG.
  virtual AcceptedImages accepted_images() const = 0;
  // The provider's model names in its order; nothing, and no call, when not configured.
  // Throws ProviderError.
  virtual std::vector<std::string> list_models() const = 0;
  // The reply text of one chat turn. Throws ProviderError.
  virtual std::string chat(const ChatRequest& request) const = 0;
};

// The provider of a key: "openai", "google" or "ollama"; another key throws ProviderError.
std::unique_ptr<Provider> make_provider(const std::string& provider_key);

}  // namespace velda::genai
