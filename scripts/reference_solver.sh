#!/usr/bin/env bash
# Builds a program of the core as it was at a commit (by default 80a8f3b, the solve before its
# answers were certified) into a folder of its own, for the benches to pair against; prints the
# program's path. TARGET is corvane-solver (the default, for bench_big_m_families) or
# reference-export (scripts/reference_export_main.cpp, built inside that commit's tree, for the
# exported-programs benches).
#
#   scripts/reference_solver.sh [COMMIT] [FOLDER] [TARGET]
set -euo pipefail
commit=${1:-80a8f3b}
target=${3:-corvane-solver}
folder=${2:-/tmp/corvane_reference_$commit}
here=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$folder/src"
git -C "$here" archive "$commit" | tar -x -C "$folder/src"
if [ "$target" = reference-export ]; then
  cp "$here/scripts/reference_export_main.cpp" "$folder/src/reference_export_main.cpp"
  # before the tests' part of its CMakeLists, which a build without tests leaves early
  sed -i '/^if(NOT CORVANE_TESTS)/i add_executable(reference-export reference_export_main.cpp)\
target_link_libraries(reference-export PRIVATE velda_core corvane_base)' "$folder/src/CMakeLists.txt"
fi
cmake -S "$folder/src" -B "$folder/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCORVANE_TESTS=OFF > "$folder/configure.log"
cmake --build "$folder/build" --target "$target" > "$folder/build.log"
echo "$folder/build/$target"
