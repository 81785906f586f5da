// The two-item plan the GenAI request tests put in the editors and have the provider answer.
#pragma once

namespace corvane_test {

inline constexpr const char* kTwoItemModel =
    "range I = 1..2;\nfloat w[I] = ...;\ndvar float+ x[I];\nmaximize sum(i in I) x[i];\n"
    "subject to {\n  cap: sum(i in I) w[i] * x[i] <= 10;\n}";
inline constexpr const char* kTwoItemData = "w = [2, 5];";

}  // namespace corvane_test
