#pragma once
// The parsed form of an RIR model. Every node keeps the line it starts on; the semantic
// pass fills in the resolution fields (`sym`, `slot`, `field`, `has_var`, `type`).
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "velda/core/small_list.hpp"
#include "velda/core/velda_core.hpp"

namespace velda::core {

enum class ExprKind : uint8_t {
  Number,   // `number`, `is_int`
  String,   // `text`
  Bool,     // `number` is 0 or 1
  Name,     // `text`
  Index,    // `text` indexed by `args`
  Field,    // `args[0]` . `text`
  Neg,      // - args[0]
  Not,      // ! args[0]
  Binary,   // args[0] `op` args[1]
  Compare,  // args[0] ops[0] args[1] ops[1] args[2] ...
  Sum,      // sum(`scope`) args[0]
  Range,    // args[0] .. args[1]
  SetLit,   // { args }
  ListLit,  // [ args ]
};

enum class Op : uint8_t { Add, Sub, Mul, Div, And, Or, Eq, Neq, Lt, Gt, Le, Ge, In };
const char* op_text(Op op);

// What an expression is, as far as the semantic pass can tell before the data is known.
enum class Type : uint8_t { Unknown, Num, Int, Str, Bool, Tuple, Set, Linear };

struct Expr;
using ExprPtr = Expr*;  // nodes live in their model's `nodes`
struct Scope;

// Small fields first, so that a node takes as little memory as it can: a large model has
// hundreds of thousands of them.
struct Expr {
  ExprKind kind = ExprKind::Number;
  Op op = Op::Add;
  bool is_int = false;
  int line = 1;
  double number = 0;
  std::string text;
  SmallList<Op, 8> ops;
  SmallList<ExprPtr, 3> args;
  std::unique_ptr<Scope> scope;
  // Filled in by the semantic pass.
  bool has_var = false;
  Type type = Type::Unknown;
  Type elem = Type::Unknown;  // element type of a Set-typed value
  int sym = -1;               // declaration number for a global name
  int slot = -1;              // iterator slot for a local name
  int field = -1;             // field number for a field access
  int tuple_decl = -1;        // tuple declaration of a Tuple value, or of a Set's elements
};

struct Iterator {
  std::string var;
  int line = 1;
  ExprPtr set = nullptr;
  int slot = -1;
};

// The iterators of a sum or forall and the optional condition after ':'.
struct Scope {
  std::vector<Iterator> iters;
  ExprPtr cond = nullptr;
};

enum class DeclKind { Param, Range, Tuple, Dvar };

struct TupleField {
  std::string type;  // "int", "float", "string", "boolean"
  std::string name;
  int line = 1;
};

struct Decl {
  DeclKind kind;
  int line = 1;
  std::string name;
  std::string
      type;  // Param: int float boolean string or a tuple name; Dvar: float float+ int int+ boolean
  bool is_set = false;  // `{T} S` or `set S`
  std::vector<ExprPtr> dims;
  bool external = false;    // `= ...`
  ExprPtr value = nullptr;  // Param value; Range: a Range expression; Dvar: optional `in lo..hi`
  std::vector<TupleField> fields;
  int tuple_decl = -1;  // filled in by the semantic pass for sets of tuples
};

struct Constraint {
  enum Kind { Con, Forall } kind = Con;
  int line = 1;
  std::string label;
  ExprPtr expr = nullptr;  // Con: a Compare with one or two of <=, >=, ==
  std::unique_ptr<Scope> scope;
  std::vector<Constraint> body;
};

struct Objective {
  bool present = false;
  size_t decls_before = 0;  // declarations that precede it in the text
  bool maximize = false;
  int line = 1;
  ExprPtr expr = nullptr;
};

// Owns the expression nodes of one model, in large blocks; a node is built only when it is
// asked for.
class ExprArena {
 public:
  ExprArena() = default;
  ExprArena(const ExprArena&) = delete;
  ExprArena& operator=(const ExprArena&) = delete;
  ~ExprArena() {
    for (size_t c = 0; c < chunks_.size(); ++c) {
      size_t n = c + 1 == chunks_.size() ? used_ : kChunk;
      for (size_t i = 0; i < n; ++i) at(c, i)->~Expr();
    }
  }
  Expr* make() {
    if (chunks_.empty() || used_ == kChunk) {
      chunks_.push_back(std::make_unique_for_overwrite<Slot[]>(kChunk));
      used_ = 0;
    }
    return new (&chunks_.back()[used_++]) Expr;
  }

 private:
  struct Slot {
    alignas(Expr) unsigned char bytes[sizeof(Expr)];
  };
  Expr* at(size_t chunk, size_t i) {
    return std::launder(reinterpret_cast<Expr*>(chunks_[chunk][i].bytes));
  }
  static constexpr size_t kChunk = 512;
  std::vector<std::unique_ptr<Slot[]>> chunks_;
  size_t used_ = 0;
};

struct ModelAst {
  ExprArena nodes;  // every expression node of the model, freed with it
  std::vector<Decl> decls;
  Objective objective;
  std::vector<Constraint> constraints;
  size_t constraints_decls_before = 0;  // declarations that precede `subject to`
  int max_slots = 0;                    // deepest nesting of iterators, from the semantic pass
  bool analysed = false;
};

}  // namespace velda::core
