#!/usr/bin/env bash
# Builds reference-export (bench/reference_export_main.cpp) against the modelling core as it was
# at a commit (by default 80a8f3b, the exported programs before they decided small models in
# exact fractions) in a folder of its own, for the exported-programs benches to pair against;
# prints the program's path.
#
#   scripts/reference_exporter.sh [COMMIT] [FOLDER]
set -euo pipefail
commit=${1:-80a8f3b}
folder=${2:-/tmp/corvane_reference_exporter_$commit}
here=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$folder/src"
git -C "$here" archive "$commit" | tar -x -C "$folder/src"
cp "$here/bench/reference_export_main.cpp" "$folder/src/reference_export_main.cpp"
# before the tests' part of its CMakeLists, which a build without tests leaves early
sed -i '/^if(NOT CORVANE_TESTS)/i add_executable(reference-export reference_export_main.cpp)\
target_link_libraries(reference-export PRIVATE velda_core corvane_base)' "$folder/src/CMakeLists.txt"
cmake -S "$folder/src" -B "$folder/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCORVANE_TESTS=OFF > "$folder/configure.log"
cmake --build "$folder/build" --target reference-export -j 2 > "$folder/build.log"
echo "$folder/build/reference-export"
