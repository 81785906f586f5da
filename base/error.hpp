#pragma once
// Failures of Corvane: every one derives from base::Error, which carries a short kind name.
#include <stdexcept>
#include <string>

namespace base {

class Error : public std::runtime_error {
 public:
  Error(std::string kind, const std::string& message)
      : std::runtime_error(message), kind_(std::move(kind)) {}
  // Short type name such as "ParseError", "SolverError", "IOError", "ProviderError".
  const std::string& kind() const { return kind_; }
  std::string message() const { return what(); }
  // The message as the user reads it. A failure that knows its place in the user's text
  // keeps the place in fields of its own and puts it in front here ("Line 3: ...").
  virtual std::string shown() const { return what(); }

 private:
  std::string kind_;
};

// A failure reading or writing a file or a pipe.
class IOError : public Error {
 public:
  explicit IOError(const std::string& message) : Error("IOError", message) {}
};

// A value of an unexpected kind or shape.
class ValueError : public Error {
 public:
  explicit ValueError(const std::string& message) : Error("ValueError", message) {}
};

// Kind and shown message of any exception, as a toolkit reports a failed callback.
std::string describe(const std::exception& e);

// The shown message of any exception: Error::shown, else what().
std::string shown(const std::exception& e);

}  // namespace base
