// OpenAI: GET {base}/models and POST {base}/chat/completions with a Bearer key.
#include "velda/genai/provider_http.hpp"
#include "velda/genai/providers.hpp"
#include "velda/genai/transfers.hpp"

namespace velda::genai {
namespace {

class OpenAIProvider : public Provider {
 public:
  // Key and base are read once at construction; trailing slashes are trimmed so "/models" and
  // "/chat/completions" join without doubling.
  OpenAIProvider()
      : key_(env_or("OPENAI_API_KEY", "")),
        base_(trim_base(env_or("OPENAI_BASE_URL", "https://api.openai.com/v1"))) {}
  const char* label() const override { return "OpenAI"; }
  bool configured() const override { return !key_.empty(); }
  AcceptedImages accepted_images() const override {
    return {{"image/png", "image/jpeg", "image/webp", "image/gif"}, false};
  }

  std::vector<std::string> list_models() const override {
    // Without a key no request is made and the list is empty.
    if (!configured()) return {};
    base::Json reply =
        exchange_json(label(), key_, request("GET", "/models", timeouts().listing_ms));
    std::vector<std::string> names;
    if (!reply.is_object() || !reply.contains("data") || !reply["data"].is_array())
      provider_fail(label(), key_, "the model list has no \"data\" array");
    for (const auto& item : reply["data"])
      if (item.is_object() && item.contains("id") && item["id"].is_string())
        names.push_back(item["id"].get<std::string>());
    return names;
  }

  std::string chat(const ChatRequest& chat) const override {
    if (!configured()) provider_fail(label(), "", "OPENAI_API_KEY is not set");
    base::Json content;
    if (chat.images.empty()) {
      // Text alone goes as a plain string; with images the content becomes a text part followed by
      // one image_url part per image, each a data URL "data:<mime>;base64,<data>".
      content = chat.user;
    } else {
      content = base::Json::array();
      content.push_back({{"type", "text"}, {"text", chat.user}});
      for (const auto& image : chat.images)
        content.push_back(
            {{"type", "image_url"},
             {"image_url", {{"url", "data:" + image.mime + ";base64," + image.base64}}}});
    }
    base::Json body = {{"model", chat.model},
                       {"messages",
                        {{{"role", "system"}, {"content", chat.system}},
                         {{"role", "user"}, {"content", content}}}}};
    HttpRequest http = request("POST", "/chat/completions", timeouts().generation_ms);
    http.body = body.dump();
    base::Json reply = exchange_json(label(), key_, http);
    try {
      // Only the first choice's message is read; at() throws on any missing level and the catch
      // leads to the failure below.
      const base::Json& text = reply.at("choices").at(0).at("message").at("content");
      if (text.is_string()) return text.get<std::string>();
    } catch (const std::exception&) {
      // A reply of another shape holds no text: the failure below says so.
    }
    provider_fail(label(), key_, "the reply holds no message text");
  }

 private:
  HttpRequest request(const char* method, const char* path, long total_ms) const {
    HttpRequest r;
    r.method = method;
    r.url = base_ + path;
    // The Bearer header carries the key on every request, including listings.
    r.headers = {"Authorization: Bearer " + key_, "Content-Type: application/json"};
    r.total_ms = total_ms;
    return r;
  }
  std::string key_;
  std::string base_;
};

}  // namespace

std::unique_ptr<Provider> make_openai_provider() {
  return std::make_unique<OpenAIProvider>();
}

}  // namespace velda::genai
