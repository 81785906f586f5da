// Multi-period scheduling: plan production shifts over the coming weeks. Each shift makes
// a fixed number of units at a fixed cost, at most a few shifts run in a week, stock left
// at the end of a week costs a holding charge, and every week's demand is met from that
// week's production and the stock carried in. Minimise shift and holding costs.
int weeks = ...;
range Weeks = 1..weeks;

float demand[Weeks] = ...;
float unitsPerShift = ...;
float shiftCost[Weeks] = ...;
float holdingCost = ...;
float initialStock = ...;
int maxShifts = ...;

dvar int shifts[Weeks] in 0..maxShifts;
dvar float+ produced[Weeks];
dvar float+ stock[Weeks];

minimize sum(t in Weeks) (shiftCost[t] * shifts[t] + holdingCost * stock[t]);

subject to {
  forall(t in Weeks) {
    output: produced[t] <= unitsPerShift * shifts[t];
    forall(s in Weeks : s == t - 1)
      balance: stock[t] == stock[s] + produced[t] - demand[t];
  }
  opening: stock[1] == initialStock + produced[1] - demand[1];
  // keep a safety stock at the end of the horizon
  final: stock[weeks] >= 20;
}
