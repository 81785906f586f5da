#!/usr/bin/env bash
# Sets up, builds and runs every test, then builds the suite once more under AddressSanitizer
# and UndefinedBehaviorSanitizer (build-asan/, without benches, fuzzers and the install tests,
# which the first run covers) and runs it, so a memory fault in a window test fails too. Uses a
# virtual display when none is set.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/.." && pwd)"
"$here/setup.sh"
"$here/build.sh"

run_suite() {
  local run=(ctest --test-dir "$1" --output-on-failure -j "$(nproc)")
  if [ -z "${DISPLAY:-}" ]; then
    xvfb-run -a -s "-screen 0 1280x1024x24" "${run[@]}"
  else
    "${run[@]}"
  fi
}

status=0
run_suite "$root/build" || status=1

# Light optimisation and line tables only: the sanitizer build is for finding faults, and
# compiles in about half the time of a full debug build.
cmake -S "$root" -B "$root/build-asan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1" \
  -DCORVANE_SANITIZE=ON >/dev/null
cmake --build "$root/build-asan"
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1:detect_stack_use_after_return=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
run_suite "$root/build-asan" || status=1
exit $status
