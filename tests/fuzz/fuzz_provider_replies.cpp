// Feeds arbitrary HTTP replies to each provider's model listing and chat turn: a reply either
// gives a result or a ProviderError, whose message never carries the key. The providers'
// transfers are replaced here by replies taken from the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "velda/genai/http_client.hpp"
#include "velda/genai/provider_error.hpp"
#include "velda/genai/providers.hpp"
#include "velda/genai/transfers.hpp"

namespace {

constexpr const char* kKey = "FUZZ-KEY-5f0c2e";

// The replies of the run under way: bodies split at each 0x1E byte, one per transfer (a
// listing may ask for several pages), then empty objects.
std::vector<std::string> g_bodies;
std::size_t g_next = 0;
long g_status = 200;

}  // namespace

namespace velda::genai {

HttpResponse http_send(const HttpRequest&) {
  HttpResponse response;
  response.status = g_status;
  response.body = g_next < g_bodies.size() ? g_bodies[g_next++] : "{}";
  return response;
}

Timeouts timeouts() {
  return {};
}

}  // namespace velda::genai

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ::setenv("OPENAI_API_KEY", kKey, 1);
  ::setenv("GEMINI_API_KEY", kKey, 1);
  return 0;
}

// Byte 0: the provider and whether to list or chat; byte 1: the HTTP status; then the bodies.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  static const char* const kProviders[] = {"openai", "google", "ollama"};
  static const long kStatus[] = {200, 200, 200, 201, 401, 404, 500, 302};
  const char* provider = kProviders[data[0] % 3];
  bool listing = (data[0] / 3) % 2 == 0;
  g_status = kStatus[data[1] % 8];
  g_bodies.clear();
  g_next = 0;
  std::string_view rest(reinterpret_cast<const char*>(data) + 2, size - 2);
  for (std::size_t at = 0;;) {
    std::size_t end = rest.find('\x1e', at);
    g_bodies.emplace_back(rest.substr(at, end == std::string_view::npos ? end : end - at));
    if (end == std::string_view::npos) break;
    at = end + 1;
  }
  std::unique_ptr<velda::genai::Provider> p = velda::genai::make_provider(provider);
  try {
    if (listing)
      p->list_models();
    else
      p->chat({"model-1", "SYSTEM", "USER", {}});
  } catch (const velda::genai::ProviderError& e) {
    // Ollama is sent no key: a reply of its own may echo any text.
    bool sent_key = data[0] % 3 != 2;
    if (sent_key && std::string(e.what()).find(kKey) != std::string::npos) std::abort();
  }
  return 0;
}
