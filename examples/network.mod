// Network flow: send goods from supply nodes to demand nodes through a network of arcs,
// each with a cost per unit and a capacity, at the least total cost. At every node the
// flow out minus the flow in equals the node's supply (negative for demand).
tuple Arc {
  string from;
  string to;
  float cost;
  float capacity;
}

{string} Nodes = ...;
{Arc} Arcs = ...;
float supply[Nodes] = ...;

dvar float+ flow[Arcs];

minimize sum(a in Arcs) a.cost * flow[a];

subject to {
  forall(n in Nodes)
    conserve: sum(a in Arcs : a.from == n) flow[a] - sum(a in Arcs : a.to == n) flow[a] == supply[n];
  forall(a in Arcs)
    cap: flow[a] <= a.capacity;
}
