// Ollama: GET {host}/api/tags and POST {host}/api/chat without streaming; no key.
#include "velda/genai/ollama_host.hpp"
#include "velda/genai/provider_http.hpp"
#include "velda/genai/providers.hpp"
#include "velda/genai/transfers.hpp"

namespace velda::genai {
namespace {

// The host address is read from OLLAMA_HOST once, when the provider is made; with no key involved
// it always counts as configured.
class OllamaProvider : public Provider {
 public:
  OllamaProvider() : host_(ollama_base_url(env_or("OLLAMA_HOST", ""))) {}
  const char* label() const override { return "Ollama"; }
  bool configured() const override { return true; }
  AcceptedImages accepted_images() const override { return {{"image/png", "image/jpeg"}, false}; }

  std::vector<std::string> list_models() const override {
    base::Json reply =
        exchange_json(label(), "", request("GET", "/api/tags", timeouts().listing_ms));
    // A reply without a "models" array throws ProviderError; entries without a string "name" are
    // skipped silently.
    if (!reply.is_object() || !reply.contains("models") || !reply["models"].is_array())
      provider_fail(label(), "", "the model list has no \"models\" array");
    std::vector<std::string> names;
    for (const auto& model : reply["models"])
      if (model.is_object() && model.contains("name") && model["name"].is_string())
        names.push_back(model["name"].get<std::string>());
    return names;
  }

  std::string chat(const ChatRequest& chat) const override {
    base::Json user = {{"role", "user"}, {"content", chat.user}};
    // Images go on the user message as a list of bare base64 strings, with no MIME type sent.
    if (!chat.images.empty()) {
      user["images"] = base::Json::array();
      for (const auto& image : chat.images) user["images"].push_back(image.base64);
    }
    base::Json body = {
        {"model", chat.model},
        {"messages", base::Json::array({{{"role", "system"}, {"content", chat.system}}, user})},
        {"stream", false}};
    HttpRequest http = request("POST", "/api/chat", timeouts().generation_ms);
    http.body = body.dump();
    base::Json reply = exchange_json(label(), "", http);
    try {
      // at() throws on a missing key; that is caught, and any missing or non-string content
      // reaches provider_fail, so chat either returns text or throws.
      const base::Json& text = reply.at("message").at("content");
      if (text.is_string()) return text.get<std::string>();
    } catch (const std::exception&) {
      // A reply of another shape holds no text: the failure below says so.
    }
    provider_fail(label(), "", "the reply holds no message text");
  }

 private:
  // No authorization header is sent, which is why the secret passed to exchange_json is empty.
  HttpRequest request(const char* method, const char* path, long total_ms) const {
    HttpRequest r;
    r.method = method;
    r.url = host_ + path;
    r.headers = {"Content-Type: application/json"};
    r.total_ms = total_ms;
    return r;
  }
  std::string host_;
};

}  // namespace

std::unique_ptr<Provider> make_ollama_provider() {
  return std::make_unique<OllamaProvider>();
}

}  // namespace velda::genai
