#pragma once
// The one failure kind of the GenAI package's calls out: a provider that answered with an
// error, too late, or with a reply that cannot be read, and a request that cannot be made
// (no model chosen, an image that cannot be sent). Messages name the provider and what
// happened; they never carry a key.
#include <string>

#include "base/error.hpp"

namespace velda::genai {

class ProviderError : public base::Error {
 public:
  explicit ProviderError(const std::string& message) : base::Error("ProviderError", message) {}
};

}  // namespace velda::genai
