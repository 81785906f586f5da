// The data lexer: only `param`, `set`, `true` and `false` are keywords.
#include "velda/core/scanner.hpp"

namespace velda::core {

std::vector<Token> RIRDataLexer::tokenize(const std::string& code) {
  return scan(code, ScanMode::Data);
}

}  // namespace velda::core
