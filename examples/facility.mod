// Facility location: decide which warehouses to open and how to serve each customer
// from them. An open warehouse costs a fixed amount and ships no more than its capacity;
// a closed one ships nothing. Every customer's demand is met. Minimise the fixed costs
// plus the shipping costs.
{string} Warehouses = ...;
{string} Customers = ...;

float fixedCost[Warehouses] = ...;
float capacity[Warehouses] = ...;
float demand[Customers] = ...;
float unitCost[Warehouses][Customers] = ...;

dvar boolean open[Warehouses];
dvar float+ ship[Warehouses][Customers];

minimize sum(w in Warehouses) fixedCost[w] * open[w]
       + sum(w in Warehouses, c in Customers) unitCost[w][c] * ship[w][c];

subject to {
  forall(c in Customers)
    served: sum(w in Warehouses) ship[w][c] == demand[c];
  forall(w in Warehouses)
    room: sum(c in Customers) ship[w][c] <= capacity[w] * open[w];
}
