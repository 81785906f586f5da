// Feeds arbitrary text to the data lexer and parser: any outcome but a LexerError or a
// ParseError is a fault.
#include <cstddef>
#include <cstdint>
#include <string>

#include "velda/core/data.hpp"
#include "velda/core/velda_core.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  try {
    velda::core::RIRDataLexer lexer;
    auto tokens = lexer.tokenize(text);
    velda::core::RIRDataParser().parse(tokens, lexer);
  } catch (const velda::core::SyntaxError&) {
  }
  return 0;
}
