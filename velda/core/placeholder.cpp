// Stand-in bodies until the RIR front end and the compiler land.
#include "velda/core/velda_core.hpp"

namespace velda::core {

// Returns no tokens for any input text, so RIRParser::parse only ever receives an empty sequence.
std::vector<Token> RIRLexer::tokenize(const std::string&) {
  return {};
}
// Gives a null pointer for any token list, so no model AST is produced here.
std::shared_ptr<ModelAst> RIRParser::parse(const std::vector<Token>&) {
  return nullptr;
}
std::vector<Token> RIRDataLexer::tokenize(const std::string&) {
  return {};
}
// Yields a null data set whatever the tokens; the lexer argument is never read.
std::shared_ptr<DataSet> RIRDataParser::parse(const std::vector<Token>&, RIRDataLexer&) {
  return nullptr;
}
CompileResult RIRCompiler::compile_model(const std::string&, const std::optional<std::string>&,
                                         const std::string&) {
  // Every call raises base::Error of kind NotImplementedError, so no CompileResult is ever
  // returned.
  throw base::Error("NotImplementedError", "The compiler is not available yet");
}
nlohmann::ordered_json solve(const std::string&, const std::string&, const std::string&) {
  // Throws the same error kind for any arguments, so no JSON result is built.
  throw base::Error("NotImplementedError", "The solver is not available yet");
}

}  // namespace velda::core
