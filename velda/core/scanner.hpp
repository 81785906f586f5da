#pragma once
// The scanner shared by the model lexer and the data lexer: the two differ only in their
// keywords.
#include <string>
#include <vector>

#include "velda/core/velda_core.hpp"

namespace velda::core {

enum class ScanMode { Model, Data };

// Splits `code` into tokens, comments included. Throws LexerError.
std::vector<Token> scan(const std::string& code, ScanMode mode);

// Width of a UTF-8 byte range in Tk units: one per character, two for a character outside
// the Basic Multilingual Plane.
long tk_units(const char* begin, const char* end);

}  // namespace velda::core
