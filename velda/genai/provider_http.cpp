/*
 * Shared helpers for the provider classes: environment settings, URL pieces and exchange_json,
 * which sends one HTTP request and returns its body parsed as JSON. A transfer failure, a status
 * outside 200 to 299, or a body that is not JSON becomes a ProviderError whose message starts with
 * the provider's label and has every copy of the secret replaced by "[key]". Providers call it
 * with their key as the secret, then pick the text out of the returned JSON.
 */
#include "velda/genai/provider_http.hpp"

#include <cstdlib>

#include "base/file_url.hpp"
#include "base/json.hpp"
#include "base/long_text.hpp"
#include "velda/genai/provider_error.hpp"

namespace velda::genai {
namespace {

std::string scrub(std::string text, const std::string& secret) {
  if (secret.empty()) return text;
  // Every occurrence is replaced, the search resuming at the point of the last replacement.
  for (size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at))
    text.replace(at, secret.size(), "[key]");
  return text;
}

// The reply's own error text: {"error": {"message": ...}} or {"error": "..."}.
std::string error_text(const std::string& body) {
  try {
    base::Json reply = base::parse_json(body);
    if (reply.is_object() && reply.contains("error")) {
      const base::Json& e = reply["error"];
      if (e.is_string()) return e.get<std::string>();
      if (e.is_object() && e.contains("message") && e["message"].is_string())
        return e["message"].get<std::string>();
    }
  } catch (const std::exception&) {
    // A body that is not JSON, or not this shape, is its own error text.
  }
  // A body that holds no error field of either shape is used whole, stripped of surrounding space.
  return base::strip(body);
}

}  // namespace

std::string env_or(const char* name, const std::string& fallback) {
  const char* value = std::getenv(name);
  // A variable that is set but empty counts as unset and gives the fallback.
  return value && *value ? std::string(value) : fallback;
}

std::string trim_base(std::string url) {
  while (!url.empty() && url.back() == '/') url.pop_back();
  return url;
}

std::string path_segment(const std::string& text) {
  return base::percent_encode(text, "._-");
}

std::string cut_short(const std::string& text, size_t limit) {
  return base::cut_short(text, limit, "...");
}

void provider_fail(const char* label, const std::string& secret, const std::string& what) {
  throw ProviderError(scrub(std::string(label) + ": " + what, secret));
}

base::Json exchange_json(const char* label, const std::string& secret, const HttpRequest& request) {
  HttpResponse response;
  try {
    response = http_send(request);
  } catch (const TransferFailure& failure) {
    // Each case throws through provider_fail, so none falls through to the next.
    switch (failure.kind) {
      case TransferFailure::Timeout:
        // The limit is shown in seconds: a total_ms of 120000 gives float_text of 120.0.
        provider_fail(label, secret,
                      "no answer within " + base::float_text(request.total_ms / 1000.0) + " s");
      case TransferFailure::Refused:
        provider_fail(label, secret, std::string("cannot connect (") + failure.what() + ")");
      default:
        provider_fail(label, secret, failure.what());
    }
  }
  // A failed status gives "<label>: HTTP 401: <error text>", the text cut short and left out with
  // its colon when empty.
  if (response.status < 200 || response.status >= 300) {
    std::string text = cut_short(error_text(response.body));
    provider_fail(label, secret,
                  "HTTP " + std::to_string(response.status) + (text.empty() ? "" : ": " + text));
  }
  try {
    return base::parse_json(response.body);
  } catch (const std::exception&) {
    // A body that cannot be parsed throws here too, so a returned value is always parsed JSON.
    provider_fail(label, secret, "the reply is not valid JSON");
  }
}

}  // namespace velda::genai
