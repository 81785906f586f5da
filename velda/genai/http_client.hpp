#pragma once
// The one HTTP helper of the providers: a libcurl transfer with a connect limit, a total
// limit and the package's abort (see transfers.hpp). TLS verification stays on.
#include <stdexcept>
#include <string>
#include <vector>

namespace velda::genai {

struct HttpRequest {
  std::string method = "GET";  // "GET" or "POST"
  std::string url;
  std::vector<std::string> headers;  // "Name: value"
  std::string body;                  // sent with POST
  long total_ms = 10000;
};

struct HttpResponse {
  long status = 0;
  std::string body;
};

// A transfer that did not complete. `what()` is libcurl's own text (no header values).
class TransferFailure : public std::runtime_error {
 public:
  enum Kind { Timeout, Refused, Aborted, TooLarge, Other };
  TransferFailure(Kind kind, const std::string& text) : std::runtime_error(text), kind(kind) {}
  Kind kind;
};

// Replies above this size are cut off as a failure.
inline constexpr size_t kMaxReplyBytes = 32u << 20;

// Sends the request; any HTTP status is a response. Throws TransferFailure.
HttpResponse http_send(const HttpRequest& request);

// Marks the calling thread as inside one method call or listing until the scope ends: an
// abort during the scope also fails the scope's later transfers.
class TransferScope {
 public:
  TransferScope();
  ~TransferScope();
  TransferScope(const TransferScope&) = delete;
  TransferScope& operator=(const TransferScope&) = delete;

 private:
  long saved_;
};

}  // namespace velda::genai
