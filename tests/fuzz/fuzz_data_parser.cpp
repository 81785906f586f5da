// Feeds arbitrary text to the data lexer and parser, through the token list and in one
// pass: any outcome but a LexerError or a ParseError is a fault, and so is a difference
// between the two.
#include <cstddef>
#include <cstdint>
#include <string>

#include "velda/core/data.hpp"
#include "velda/core/velda_core.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  std::string listed, streamed;
  try {
    velda::core::RIRDataLexer lexer;
    auto tokens = lexer.tokenize(text);
    auto data = velda::core::RIRDataParser().parse(tokens, lexer);
    listed = std::to_string(data->entries.size());
  } catch (const velda::core::SyntaxError&) {
    listed = "error";
  }
  try {
    auto data = velda::core::parse_data_text(text);
    streamed = std::to_string(data->entries.size());
  } catch (const velda::core::SyntaxError&) {
    streamed = "error";
  }
  if (listed != streamed) __builtin_trap();
  return 0;
}
