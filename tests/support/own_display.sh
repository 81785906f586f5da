#!/usr/bin/env bash
# Runs one test program on a virtual display of its own, so that window tests running side
# by side never take each other's keyboard focus. Xvfb picks a free display number itself.
# The screen is large enough for screenshots of the window at 1400x900.
set -u
ready=$(mktemp)
Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp 3>"$ready" 2>/dev/null &
server=$!
for _ in $(seq 1 1000); do
  [ -s "$ready" ] && break
  kill -0 "$server" 2>/dev/null || break
  sleep 0.01
done
if [ ! -s "$ready" ]; then
  echo "own_display: Xvfb did not start" >&2
  rm -f "$ready"
  exit 1
fi
DISPLAY=":$(head -n1 "$ready")"
export DISPLAY
rm -f "$ready"
"$@"
status=$?
kill "$server" 2>/dev/null
wait "$server" 2>/dev/null
exit $status
