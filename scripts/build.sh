#!/usr/bin/env bash
# Configures and builds Corvane into build/. CORVANE_TESTS=OFF leaves the tests and the
# benchmarks out (a build for installing only); any other run builds them.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" \
  -DCORVANE_TESTS="${CORVANE_TESTS:-ON}" >/dev/null
cmake --build build
