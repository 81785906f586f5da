#pragma once
// The Ollama server's base address from OLLAMA_HOST, read the way Ollama's own client reads
// it, so a value that works for the `ollama` command works here too.
#include <string>
#include <string_view>

namespace velda::genai {

// "scheme://host:port[/path]" from the variable's value:
// - spaces and surrounding quotes are dropped; an empty value is 127.0.0.1;
// - no scheme means http and port 11434; an explicit http or https without a port takes
//   that scheme's own port (80, 443);
// - an IPv6 address may come bare ("::1") or in brackets ("[::1]:8080") and always goes out
//   in brackets; a port that is not a number from 0 to 65535 falls back to the default;
// - a path after the host is kept, without trailing slashes.
std::string ollama_base_url(std::string_view value);

}  // namespace velda::genai
