#!/usr/bin/env bash
# Sets up, builds and starts Corvane.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
"$here/setup.sh"
"$here/build.sh"
exec "$here/../build/corvane"
