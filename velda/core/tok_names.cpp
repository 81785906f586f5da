// The names of the token kinds, both ways.
#include <array>
#include <string_view>

#include "velda/core/velda_core.hpp"

namespace velda::core {
namespace {

// The table is indexed by the numeric value of a Tok, so its strings must follow the enumerators
// of Tok one for one, with the empty entry 0 standing for Unknown. Reordering either side without
// the other makes names and kinds disagree with no error; only the count is checked, by the
// assertion below.
constexpr std::array<std::string_view, 50> kNames = {"",
                                                     "DVAR",
                                                     "INT",
                                                     "FLOAT",
                                                     "INT_POS",
                                                     "FLOAT_POS",
                                                     "BOOLEAN",
                                                     "BOOLEAN_LITERAL",
                                                     "RANGE",
                                                     "PARAM",
                                                     "SET",
                                                     "SUBJECT_TO",
                                                     "MINIMIZE",
                                                     "MAXIMIZE",
                                                     "SUM",
                                                     "FORALL",
                                                     "IN",
                                                     "LE",
                                                     "GE",
                                                     "EQ",
                                                     "NEQ",
                                                     "NUMBER",
                                                     "NAME",
                                                     "ELLIPSIS",
                                                     "DOTDOT",
                                                     "DOT",
                                                     "STRING_LITERAL",
                                                     "STRING",
                                                     "UMINUS",
                                                     "TUPLE",
                                                     "COMMENT",
                                                     "SEMI",
                                                     "COMMA",
                                                     "COLON",
                                                     "LPAREN",
                                                     "RPAREN",
                                                     "LBRACKET",
                                                     "RBRACKET",
                                                     "LBRACE",
                                                     "RBRACE",
                                                     "ASSIGN",
                                                     "PLUS",
                                                     "MINUS",
                                                     "TIMES",
                                                     "DIVIDE",
                                                     "LT",
                                                     "GT",
                                                     "AND",
                                                     "OR",
                                                     "NOT"};

// While NOT stays the last enumerator, adding a kind to Tok raises NOT's value, so this fails to
// compile until a name is added to the table. It cannot notice two names in swapped places.
static_assert(static_cast<size_t>(Tok::NOT) + 1 == kNames.size());

}  // namespace

// Each entry views a whole string literal, so its data() ends in a terminating null and can be
// handed on as a C string.
const char* tok_name(Tok kind) {
  return kNames[static_cast<size_t>(kind)].data();
}

// The view refers to the literal itself, in static storage, so it stays valid for the whole run.
std::string_view tok_name_view(Tok kind) {
  return kNames[static_cast<size_t>(kind)];
}

// A linear, exact and case-sensitive search that starts at 1 to pass over the Unknown entry. For
// example, "SEMI" sits at index 31 and gives Tok::SEMI.
Tok tok_from_name(std::string_view name) {
  for (size_t i = 1; i < kNames.size(); ++i)
    if (name == kNames[i]) return static_cast<Tok>(i);
  // Any other text, lower-case names included, maps to Unknown. TokenCursor's constructor relies
  // on this lookup for tokens whose kind was left Unknown.
  return Tok::Unknown;
}

}  // namespace velda::core
