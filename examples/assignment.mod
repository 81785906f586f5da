// Assignment: give each worker exactly one task and each task exactly one worker so that
// the total time spent is as small as possible. Some workers are not trained for some
// tasks, which the data marks with a time of 0.
int n = ...;
range Workers = 1..n;
range Tasks = 1..n;

int time[Workers][Tasks] = ...;

dvar boolean assign[Workers][Tasks];

minimize sum(w in Workers, t in Tasks) time[w][t] * assign[w][t];

subject to {
  forall(w in Workers)
    oneTask: sum(t in Tasks) assign[w][t] == 1;
  forall(t in Tasks)
    oneWorker: sum(w in Workers) assign[w][t] == 1;
  forall(w in Workers, t in Tasks : time[w][t] == 0)
    untrained: assign[w][t] == 0;
}
