// Reads OLLAMA_HOST as Ollama's client does; see ollama_host.hpp for the rules.
#include "velda/genai/ollama_host.hpp"

#include <arpa/inet.h>

#include <cstdlib>

#include "base/text.hpp"

namespace velda::genai {
namespace {

// `text` as an IP address in its canonical form, or "" when it is none.
std::string ip_text(const std::string& text) {
  // Sixteen bytes hold an IPv6 address; parsing and printing back gives the canonical text, so
  // "0:0::1" comes out as "::1".
  unsigned char address[16];
  char out[INET6_ADDRSTRLEN];
  if (::inet_pton(AF_INET, text.c_str(), address) == 1)
    return ::inet_ntop(AF_INET, address, out, sizeof out) ? out : "";
  if (::inet_pton(AF_INET6, text.c_str(), address) == 1)
    return ::inet_ntop(AF_INET6, address, out, sizeof out) ? out : "";
  return "";
}

// Splits "host:port" or "[host]:port" as a network address; false when it has no port part
// or is otherwise not of that form.
bool split_host_port(const std::string& text, std::string& host, std::string& port) {
  // The bracketed form needs ':' right after ']': "[::1]:8080" gives host "::1" and port "8080",
  // while "[::1]" alone has no port and fails.
  if (!text.empty() && text.front() == '[') {
    size_t close = text.find(']');
    if (close == std::string::npos || close + 1 >= text.size() || text[close + 1] != ':')
      return false;
    host = text.substr(1, close - 1);
    port = text.substr(close + 2);
    return host.find_first_of("[]") == std::string::npos &&
           port.find_first_of("[]:") == std::string::npos;
  }
  // Exactly one colon is allowed here, so a bare IPv6 address such as "::1" fails and is handled
  // by the caller's fallback.
  size_t colon = text.find(':');
  if (colon == std::string::npos || text.find(':', colon + 1) != std::string::npos ||
      text.find_first_of("[]") != std::string::npos)
    return false;
  host = text.substr(0, colon);
  port = text.substr(colon + 1);
  return true;
}

bool valid_port(const std::string& port) {
  // At most five digits keeps atoi within range; "70000" passes the digit test and is then
  // rejected by the 65535 bound.
  if (port.empty() || port.size() > 5) return false;
  for (char c : port)
    if (c < '0' || c > '9') return false;
  return std::atoi(port.c_str()) <= 65535;
}

std::string trim_quotes_and_space(std::string_view value) {
  std::string text = base::strip(std::string(value));
  // Any run of quote characters is cut from each end, matched or not; a value of quotes only
  // becomes empty.
  size_t first = text.find_first_not_of("\"'");
  if (first == std::string::npos) return "";
  size_t last = text.find_last_not_of("\"'");
  return text.substr(first, last - first + 1);
}

}  // namespace

std::string ollama_base_url(std::string_view value) {
  std::string text = trim_quotes_and_space(value);
  std::string scheme = "http";
  std::string default_port = "11434";
  std::string hostport = text;
  // Only http and https change the default port; another scheme keeps 11434.
  if (size_t sep = text.find("://"); sep != std::string::npos) {
    scheme = text.substr(0, sep);
    hostport = text.substr(sep + 3);
    if (scheme == "http") default_port = "80";
    if (scheme == "https") default_port = "443";
  }
  std::string path;
  // The path is split off before the host and port are read, and its trailing slashes are dropped,
  // so "/x//" becomes "/x".
  if (size_t slash = hostport.find('/'); slash != std::string::npos) {
    path = hostport.substr(slash);
    hostport.resize(slash);
  }
  while (!path.empty() && path.back() == '/') path.pop_back();

  std::string host, port;
  // Without a port the default one is used, and the host is the canonical IP when the text, with
  // brackets stripped, parses as one, else the text as given; "[::1]" and "::1" both give host
  // "::1".
  if (!split_host_port(hostport, host, port)) {
    host = "127.0.0.1";
    port = default_port;
    std::string bare = hostport;
    while (!bare.empty() && bare.front() == '[') bare.erase(0, 1);
    while (!bare.empty() && bare.back() == ']') bare.pop_back();
    if (std::string ip = ip_text(bare); !ip.empty())
      host = ip;
    else if (!hostport.empty())
      host = hostport;
  }
  if (host.empty()) host = "127.0.0.1";
  if (!valid_port(port)) port = default_port;
  // A host holding a colon can only be IPv6 here, so it is bracketed to keep the port separable,
  // giving "[::1]".
  if (host.find(':') != std::string::npos) host = "[" + host + "]";
  return scheme + "://" + host + ":" + port + path;
}

}  // namespace velda::genai
