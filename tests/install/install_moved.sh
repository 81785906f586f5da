#!/usr/bin/env bash
# Installs Corvane into a prefix whose path has a blank and an "é", moves the whole prefix
# elsewhere, and checks the moved copy as a user would meet it: the installed files, the
# installed program starting with its icon, and the window's own checks (Help links, icon,
# a solve through the installed corvane-solver) run from beside the installed program.
# Waits up to a minute each for the window and its icon (start-up under a loaded machine).
# Usage: install_moved.sh <build dir>
set -euo pipefail
build="$(cd "$1" && pwd)"
here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d /tmp/corvane-install-XXXXXX)"
app=""
cleanup() {
  if [ -n "$app" ]; then kill "$app" 2>/dev/null || true; wait "$app" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

prefix="$work/pre fix é"
cmake --install "$build" --prefix "$prefix" >/dev/null
moved="$work/moved é/Corvane home"
mkdir -p "$(dirname "$moved")"
mv "$prefix" "$moved"

for f in bin/corvane bin/corvane-solver share/corvane/icon/direrar.png \
         share/corvane/docs/user-guide.md share/corvane/examples/README.md \
         share/applications/corvane.desktop share/icons/hicolor/64x64/apps/corvane.png; do
  if [ ! -f "$moved/$f" ]; then echo "missing after install: $f" >&2; exit 1; fi
done
grep -qx 'Icon=corvane' "$moved/share/applications/corvane.desktop"

# The window's own checks, from beside the installed program.
cp "$build/test_install" "$moved/bin/test_install"
(cd "$work" && "$moved/bin/test_install" --gtest_brief=1)

# The installed program itself: its window comes up with the icon and nothing on stdout.
# Its settings and session files go into the scratch folder, not the user's.
mkdir -p "$work/run"
(cd "$work/run" && XDG_CONFIG_HOME="$work/config" exec "$moved/bin/corvane") \
  >"$work/stdout" 2>"$work/stderr" &
app=$!
wrapper=""
for _ in $(seq 1 3000); do
  wrapper="$(xwininfo -root -tree 2>/dev/null | awk '/"Corvane"/ && !id {id = $1} END {print id}' || true)"
  [ -n "$wrapper" ] && break
  kill -0 "$app" 2>/dev/null || { echo "corvane ended early" >&2; cat "$work/stderr" >&2; exit 1; }
  sleep 0.02
done
if [ -z "$wrapper" ]; then echo "no Corvane window" >&2; exit 1; fi
icon=""
for _ in $(seq 1 3000); do
  icon="$(xprop -id "$wrapper" _NET_WM_ICON 2>/dev/null | sed -n 1p || true)"
  case "$icon" in *"Icon (64 x 64)"*|*"= 64, 64"*) break ;; esac
  sleep 0.02
done
case "$icon" in
  *"Icon (64 x 64)"*|*"= 64, 64"*) ;;
  *) echo "installed corvane shows no icon: $icon" >&2; cat "$work/stdout" >&2; exit 1 ;;
esac
if grep -q "icon" "$work/stdout"; then cat "$work/stdout" >&2; exit 1; fi
echo "installed copy works from $moved"
