/*
 * Builds the system text of a provider call from a role, optional method instructions, a fixed RIR
 * reference and, when asked, the reply format. Both fixed texts are function-local statics, built
 * once on first use and returned by reference. The format asks for ```rir-model and ```rir-data
 * blocks, the same markers extract_blocks and extract_answer look for first.
 */
#include "velda/genai/rir_prompt.hpp"

namespace velda::genai {

// Every system_prompt call includes this text, so a line added here goes into every such call. Its
// example is self-consistent: n = 3 gives Items = 1..3, and weight and value each list three
// values in that order.
const std::string& rir_reference() {
  static const std::string text = R"(RIR reference (a linear / mixed-integer modelling language).
Model file (.mod): declarations end with ';'. Comments: // line, /* block */.
- Scalars: int n = ...; float rate = 0.05; boolean b = true; string u = "kg"; (`...` = value from the data file; `param` may precede a declaration)
- Ranges: range I = 1..n;  Sets: {int} Days = ...; {string} Cities = {"Rome", "Oslo"}; set S = ...;
- Arrays: float cost[Plants][Markets] = ...; int cap[1..n] = ...; float g[1..3, 1..4] = ...;
- Tuples: tuple Arc { string from; string to; float cost; } {Arc} Arcs = ...; field access a.cost
- Variables: dvar float x; dvar float+ y[I]; dvar int z[I][J] in 0..10; dvar int+ k; dvar boolean open[P];
- Objective (at most one): minimize expr; or maximize expr;
- Constraints: subject to { c1: expr <= expr; 2 <= x - y <= 5; forall(i in I) dem: x[i] >= d[i]; forall(i in I, j in J : i != j) { ... } }
- Expressions: + - * /, parentheses, cost[p][m], sum(i in I, j in J : cond) term. The body of sum is ONE product term: use sum(i in I) (a[i] + b[i]) for longer bodies.
- Conditions: == != < > <= >= && || ! and membership (i in S).
- The model must stay linear: no product of two variable expressions, no division by a variable.
Data file (.dat): one entry per name left as `...`:
  n = 4; rate = 0.25; Cities = {"Rome", Oslo}; Hours = 0..23; cap = [10, 20, 30, 40];
  cost = [[1, 2], [3, 4]]; demand = [Rome: 5, "Oslo": 7]; Arcs = {<"a", "b", 2.5>}; price[Rome] = 3;
Plain lists give one value per index in index-set order; keyed entries may leave elements out.

Example model:
int n = ...;
range Items = 1..n;
float weight[Items] = ...;
float value[Items] = ...;
float capacity = ...;
dvar boolean take[Items];
maximize sum(i in Items) value[i] * take[i];
subject to {
  fits: sum(i in Items) weight[i] * take[i] <= capacity;
}

Example data:
n = 3;
weight = [4, 3, 5];
value = [10, 7, 12];
capacity = 8;
)";
  return text;
}

// The block markers named here are what extract_answer counts as revisions; extract_blocks also
// accepts model/mod/rir and data/dat, then unmarked blocks.
const std::string& reply_format() {
  static const std::string text =
      R"(Answer with exactly two fenced code blocks: first the complete model in a block opened with ```rir-model, then the complete data in a block opened with ```rir-data (an empty block when the model needs no data). Every name the model leaves as `...` must be given in the data. Keep any other text short and outside the blocks.)";
  return text;
}

// The parts are separated by one blank line each. Empty instructions are skipped, so no double gap
// appears.
std::string system_prompt(const std::string& role, const std::string& instructions,
                          bool with_format) {
  std::string text = role + "\n\n";
  if (!instructions.empty()) text += instructions + "\n\n";
  text += rir_reference();
  // The reference already ends with a newline, so the one added here leaves a single blank line
  // before the format, and the text ends with a newline.
  if (with_format) text += "\n" + reply_format() + "\n";
  return text;
}

}  // namespace velda::genai
