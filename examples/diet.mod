// Diet: choose how many servings of each food to eat in a day so that every nutrient
// reaches its daily minimum, at the least cost. No food may be eaten more than its
// serving limit, and calories stay below a ceiling.
{string} Foods = ...;
{string} Nutrients = ...;

float price[Foods] = ...;              // dollars per serving
float limit[Foods] = ...;              // servings per day
float minimum[Nutrients] = ...;        // daily need
float amount[Foods][Nutrients] = ...;  // content of one serving
float maxCalories = ...;

dvar float+ servings[Foods];

minimize sum(f in Foods) price[f] * servings[f];

subject to {
  forall(n in Nutrients)
    need: sum(f in Foods) amount[f][n] * servings[f] >= minimum[n];
  forall(f in Foods)
    most: servings[f] <= limit[f];
  calories: sum(f in Foods) amount[f]["Calories"] * servings[f] <= maxCalories;
}
