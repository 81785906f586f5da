// The model lexer: every keyword of the model language.
#include "velda/core/scanner.hpp"

namespace velda::core {

std::vector<Token> RIRLexer::tokenize(const std::string& code) {
  return scan(code, ScanMode::Model);
}

}  // namespace velda::core
