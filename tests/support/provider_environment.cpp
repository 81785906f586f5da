#include "tests/support/provider_environment.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

namespace corvane_test {

ProviderEnvironment::ProviderEnvironment() {
  // A socket bound to a port but not listening makes every connection to that port refused,
  // and keeps any other program from taking the port while the tests run.
  socket_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof addr;
  if (socket_ < 0 || ::bind(socket_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::getsockname(socket_, reinterpret_cast<sockaddr*>(&addr), &length) != 0)
    throw std::runtime_error("cannot bind a port on 127.0.0.1 for the provider environment");
  port_ = ntohs(addr.sin_port);
  apply();
}

ProviderEnvironment::~ProviderEnvironment() {
  if (socket_ >= 0) ::close(socket_);
}

void ProviderEnvironment::apply() const {
  for (const char* name :
       {"OPENAI_API_KEY", "OPENAI_BASE_URL", "GEMINI_API_KEY", "GEMINI_BASE_URL"})
    ::unsetenv(name);
  ::setenv("OLLAMA_HOST", ("127.0.0.1:" + std::to_string(port_)).c_str(), 1);
}

}  // namespace corvane_test
