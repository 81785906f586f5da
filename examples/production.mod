// Production planning: a workshop makes several products from shared resources (machine
// hours, labour, material). Decide how many units of each product to make so that no
// resource is overused, each product stays within its market band, and the profit is as
// large as possible.
{string} Products = ...;
{string} Resources = ...;

float profit[Products] = ...;
float available[Resources] = ...;
float use[Products][Resources] = ...;
int minUnits[Products] = ...;
int maxUnits[Products] = ...;

float totalAvailable = sum(r in Resources) available[r];

dvar int+ make[Products];

maximize sum(p in Products) profit[p] * make[p];

subject to {
  forall(r in Resources)
    capacity: sum(p in Products) use[p][r] * make[p] <= available[r];
  forall(p in Products)
    market: minUnits[p] <= make[p] <= maxUnits[p];
  // no product may take more than half of all resources together
  forall(p in Products)
    balance: sum(r in Resources) use[p][r] * make[p] <= totalAvailable / 2;
}
