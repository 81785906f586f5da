// Gemini: the pages of GET {base}/models and POST {base}/models/{model}:generateContent,
// with the key in the x-goog-api-key header (never in the address).
#include "velda/genai/provider_http.hpp"
#include "velda/genai/providers.hpp"
#include "velda/genai/transfers.hpp"

namespace velda::genai {
namespace {

// Bounds the listing loop: at most 100 requests of up to 1000 models each, so a server that keeps
// handing out page tokens cannot keep list_models running forever.
constexpr int kMaxPages = 100;

class GeminiProvider : public Provider {
 public:
  // The key and base address are read from the environment once, when the provider is made; later
  // changes to those variables are not seen by this instance.
  GeminiProvider()
      : key_(env_or("GEMINI_API_KEY", "")),
        base_(trim_base(
            env_or("GEMINI_BASE_URL", "https://generativelanguage.googleapis.com/v1beta"))) {}
  const char* label() const override { return "Gemini"; }
  // Only the key's presence counts; whether the key is accepted is learned from the first
  // exchange.
  bool configured() const override { return !key_.empty(); }
  // Gemini also documents HEIC and HEIF, which are not among the kinds attached here.
  AcceptedImages accepted_images() const override {
    return {{"image/png", "image/jpeg", "image/webp"}, false};
  }

  std::vector<std::string> list_models() const override {
    // Without a key the listing is simply empty, while chat reports the missing key as a failure.
    if (!configured()) return {};
    std::vector<std::string> names;
    std::string token;
    for (int page = 0; page < kMaxPages; ++page) {
      std::string path = "/models?pageSize=1000";
      // The token goes through path_segment before it joins the query, and only after the first
      // page, which is requested without one.
      if (!token.empty()) path += "&pageToken=" + path_segment(token);
      base::Json reply = exchange_json(label(), key_, request("GET", path, timeouts().listing_ms));
      // A reply that is not an object fails the listing; an object without a "models" array just
      // adds nothing from that page.
      if (!reply.is_object()) provider_fail(label(), key_, "the model list is not an object");
      if (reply.contains("models") && reply["models"].is_array()) {
        for (const auto& model : reply["models"]) {
          if (!model.is_object() || !model.contains("name") || !model["name"].is_string()) continue;
          if (!can_generate(model)) continue;
          std::string name = model["name"].get<std::string>();
          // Strips the "models/" prefix (7 characters), so "models/gemini-x" is listed as
          // "gemini-x"; names without the prefix are kept as they are.
          if (name.rfind("models/", 0) == 0) name.erase(0, 7);
          names.push_back(name);
        }
      }
      // An absent, non-string or empty nextPageToken ends the listing; after kMaxPages pages the
      // names gathered so far are returned.
      if (!reply.contains("nextPageToken") || !reply["nextPageToken"].is_string()) break;
      token = reply["nextPageToken"].get<std::string>();
      if (token.empty()) break;
    }
    return names;
  }

  std::string chat(const ChatRequest& chat) const override {
    if (!configured()) provider_fail(label(), "", "GEMINI_API_KEY is not set");
    base::Json parts = base::Json::array();
    // The user text is always the first part; images follow in the order of chat.images, each sent
    // inline as base64 with its media type.
    parts.push_back({{"text", chat.user}});
    for (const auto& image : chat.images)
      parts.push_back({{"inline_data", {{"mime_type", image.mime}, {"data", image.base64}}}});
    // The system instruction is sent even when chat.system is empty.
    base::Json body = {
        {"systemInstruction", {{"parts", base::Json::array({{{"text", chat.system}}})}}},
        {"contents", base::Json::array({{{"role", "user"}, {"parts", parts}}})}};
    HttpRequest http = request("POST", "/models/" + path_segment(chat.model) + ":generateContent",
                               timeouts().generation_ms);
    http.body = body.dump();
    base::Json reply = exchange_json(label(), key_, http);
    std::string text;
    bool found = false;
    // Only the first candidate is read, and the text of all its string parts is joined in order;
    // at() throws on a missing key or an empty candidates array, which lands in the catch.
    try {
      for (const auto& part : reply.at("candidates").at(0).at("content").at("parts")) {
        if (part.is_object() && part.contains("text") && part["text"].is_string()) {
          text += part["text"].get<std::string>();
          found = true;
        }
      }
    } catch (const std::exception&) {
      // A reply of another shape holds no text: the failure below says so.
    }
    if (found) return text;
    std::string why;
    // When the prompt was blocked, the failure text carries the block reason from promptFeedback.
    if (reply.is_object() && reply.contains("promptFeedback") &&
        reply["promptFeedback"].is_object() && reply["promptFeedback"].contains("blockReason"))
      why = " (blocked: " + base::str(reply["promptFeedback"]["blockReason"]) + ")";
    provider_fail(label(), key_, "the reply holds no text" + why);
  }

 private:
  // Only models whose supportedGenerationMethods array holds the string "generateContent" are
  // listed; a missing or non-array field excludes the model.
  static bool can_generate(const base::Json& model) {
    if (!model.contains("supportedGenerationMethods")) return false;
    const base::Json& methods = model["supportedGenerationMethods"];
    if (!methods.is_array()) return false;
    for (const auto& m : methods)
      if (m.is_string() && m.get<std::string>() == "generateContent") return true;
    return false;
  }
  // The URL is base_ followed by the path, so each path given here starts with "/"; the key
  // travels only in the x-goog-api-key header.
  HttpRequest request(const char* method, const std::string& path, long total_ms) const {
    HttpRequest r;
    r.method = method;
    r.url = base_ + path;
    r.headers = {"x-goog-api-key: " + key_, "Content-Type: application/json"};
    r.total_ms = total_ms;
    return r;
  }
  std::string key_;
  std::string base_;
};

}  // namespace

std::unique_ptr<Provider> make_gemini_provider() {
  return std::make_unique<GeminiProvider>();
}

}  // namespace velda::genai
