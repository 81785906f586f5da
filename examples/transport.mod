// Transport: ship cases of one product from canning plants to markets at the least
// freight cost. No plant ships more than its capacity, every market receives at least its
// demand, and freight costs a fixed rate per case per thousand miles.
{string} Plants = ...;
{string} Markets = ...;

float capacity[Plants] = ...;          // cases
float demand[Markets] = ...;           // cases
float distance[Plants][Markets] = ...; // thousands of miles
float freight = ...;                   // dollars per case per thousand miles

dvar float+ ship[Plants][Markets];     // cases shipped

minimize sum(p in Plants, m in Markets) freight * distance[p][m] / 1000 * ship[p][m];

subject to {
  forall(p in Plants)
    supply: sum(m in Markets) ship[p][m] <= capacity[p];
  forall(m in Markets)
    meet: sum(p in Plants) ship[p][m] >= demand[m];
}
