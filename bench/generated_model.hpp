#pragma once
// The generated model the benches share: a 10,000-line model written as models are written,
// groups of constraints of different lengths with a comment and a blank line between groups.
#include <string>

namespace bench {

inline std::string generated_model(int lines) {
  std::string m =
      "// Generated model for the parse bench\n"
      "int n = ...;\n"
      "range I = 1..n;\n"
      "{string} Cities = {\"Rome\", \"Oslo\", \"Lima\"};\n"
      "float a[I] = ...;\n"
      "float cost[Cities][I] = ...;\n"
      "dvar float+ x[I];\n"
      "dvar float+ y[1..20000];  // enough for every line\n"
      "dvar boolean open[Cities];\n"
      "minimize sum(c in Cities, i in I) cost[c][i] * x[i] + sum(c in Cities) 100 * open[c];\n"
      "subject to {\n";
  // A mix as models are written: groups of constraints of different lengths, with a
  // comment and a blank line between groups.
  int line = 11;
  int k = 0;
  while (line < lines - 1) {
    ++k;
    std::string n = std::to_string(k);
    switch (k % 8) {
      case 0:
        m += "\n";
        break;
      case 1:
        m += "  // group " + n + ": limits on y\n";
        break;
      case 2:
        m += "  cap" + n + ": sum(i in I) a[i] * x[i] + 2.5 * y[" + n +
             "] <= " + std::to_string(k % 97) + ";\n";
        break;
      case 3:
        m += "  forall(c in Cities) link" + n + ": x[" + std::to_string(k % 100 + 1) +
             "] <= 40 * open[c];\n";
        break;
      case 4:
        m += "  1 <= y[" + n + "] + y[" + std::to_string(k + 1) + "] <= 10;\n";
        break;
      case 5:
        m += "  y[" + n + "] >= -3;\n";
        break;
      case 6:
        m += "  forall(i in I : i != " + std::to_string(k % 50) + ") x[i] - y[" + n +
             "] >= cost[\"Rome\"][i] / 2;\n";
        break;
      default:
        m += "  x[" + std::to_string(k % 100 + 1) + "] + y[" + n + "] == 4;\n";
    }
    ++line;
  }
  m += "}\n";
  return m;
}

}  // namespace bench
