// Feeds arbitrary text to the model lexer, parser and semantic pass: any outcome but a
// LexerError, ParseError or SemanticError is a fault.
#include <cstddef>
#include <cstdint>
#include <string>

#include "velda/core/errors.hpp"
#include "velda/core/semantic.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  try {
    auto tokens = velda::core::RIRLexer().tokenize(text);
    auto model = velda::core::RIRParser().parse(tokens);
    velda::core::analyse(*model);
  } catch (const velda::core::SyntaxError&) {
  }
  return 0;
}
