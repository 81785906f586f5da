#!/usr/bin/env bash
# Runs one test program on a virtual display of its own, so that window tests running side
# by side never take each other's keyboard focus. Xvfb picks a free display number itself and
# writes it to a pipe once it accepts connections; reading the pipe waits for exactly that, with
# no polling (each poll started a process, which on a busy machine cost more than the server's
# own start). The screen is large enough for screenshots of the window at 1400x900.
set -u
dir=$(mktemp -d)
mkfifo "$dir/display"
Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp 3>"$dir/display" 2>/dev/null &
server=$!
# Opening the pipe meets Xvfb's end of it; the read ends when the number comes, when the server
# exits without one (end of file), or at the deadline.
number=""
read -r -t 60 number <"$dir/display"
rm -rf "$dir"
if [ -z "$number" ]; then
  echo "own_display: Xvfb did not start" >&2
  kill "$server" 2>/dev/null
  wait "$server" 2>/dev/null
  exit 1
fi
DISPLAY=":$number"
export DISPLAY
"$@"
status=$?
kill "$server" 2>/dev/null
wait "$server" 2>/dev/null
exit $status
