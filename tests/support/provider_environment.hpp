#pragma once
// The provider environment every test starts from, whatever the machine's own: no key and no
// base address for OpenAI or Gemini, and OLLAMA_HOST at a port of 127.0.0.1 that refuses every
// connection. A local Ollama server at its default address, or keys in the shell, would
// otherwise give a window test models it does not expect. A test that talks to a provider
// points the package at its own fake (fake::FakeEnvironment) on top of this.
namespace corvane_test {

// Holds the refusing port for the life of the process, and sets the environment above
// before each test starts.
class ProviderEnvironment {
 public:
  ProviderEnvironment();
  ~ProviderEnvironment();
  ProviderEnvironment(const ProviderEnvironment&) = delete;
  ProviderEnvironment& operator=(const ProviderEnvironment&) = delete;
  void apply() const;

 private:
  int socket_ = -1;  // bound to the port, never listening
  int port_ = 0;
};

}  // namespace corvane_test
