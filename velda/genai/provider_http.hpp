#pragma once
// What the three providers share around one HTTP exchange: the environment, JSON requests,
// and turning every failure into a ProviderError that names the provider and never the key.
#include <string>

#include "base/text.hpp"
#include "velda/genai/http_client.hpp"

namespace velda::genai {

// The variable's value, or `fallback` when unset or empty.
std::string env_or(const char* name, const std::string& fallback);
// The address without trailing slashes.
std::string trim_base(std::string url);
// A path segment with every byte outside [A-Za-z0-9._-] percent-encoded.
std::string path_segment(const std::string& text);
// At most `limit` code points of `text`, with "..." when cut.
std::string cut_short(const std::string& text, size_t limit = 300);

// Sends the request and parses a JSON reply. An HTTP error, a failed transfer or a reply
// that is not JSON throws ProviderError "<label>: <what happened>", with the reply's own
// error text cut short and every occurrence of `secret` removed.
base::Json exchange_json(const char* label, const std::string& secret, const HttpRequest& request);

// A ProviderError "<label>: <what>" with `secret` removed.
[[noreturn]] void provider_fail(const char* label, const std::string& secret,
                                const std::string& what);

}  // namespace velda::genai
