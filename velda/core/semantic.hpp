#pragma once
// Checks a parsed model before any data is read: every name declared once and before use,
// the number of indices, the types of operands, and linearity. Resolves names to
// declarations and iterator slots for instantiation and export.
#include "velda/core/ast.hpp"

namespace velda::core {

// Throws SemanticError. Running it twice on the same model does nothing the second time.
void analyse(ModelAst& model);

// The declared type of a parameter's value, or of its elements for a set.
Type declared_type(const ModelAst& model, const Decl& d, int* tuple_decl);

}  // namespace velda::core
