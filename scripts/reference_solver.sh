#!/usr/bin/env bash
# Builds corvane-solver as it was at a commit (by default 80a8f3b, the solve before its answers
# were certified) into a folder of its own, for bench_big_m_families to pair against; prints the
# program's path.
#
#   scripts/reference_solver.sh [COMMIT] [FOLDER]
set -euo pipefail
commit=${1:-80a8f3b}
folder=${2:-/tmp/corvane_reference_$commit}
here=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$folder/src"
git -C "$here" archive "$commit" | tar -x -C "$folder/src"
cmake -S "$folder/src" -B "$folder/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCORVANE_TESTS=OFF > "$folder/configure.log"
cmake --build "$folder/build" --target corvane-solver > "$folder/build.log"
echo "$folder/build/corvane-solver"
