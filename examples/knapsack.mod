// Knapsack: pick items to carry so that their total weight stays within the capacity of
// the knapsack and their total value is as large as possible. Each item is taken whole
// or left behind.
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
