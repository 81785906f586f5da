#!/usr/bin/env bash
# Sets up, builds and runs every test, then runs the suite once more built under
# AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer (build-asan/, without benches,
# fuzzers and the install tests, which the first run covers), so a memory fault or a leak in a
# window test fails too. Uses a virtual display when none is set.
#
# The sanitizer build compiles while the plain suite runs: the window tests spend most of their
# time waiting on their displays, timers and child processes, so the compiler has the cores
# they leave idle. Both builds keep line tables only (-g1): enough for every stack trace a
# failure prints, at about two thirds of the compile time of full debug information.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/.." && pwd)"
"$here/setup.sh"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" >/dev/null
"$here/build.sh"

run_suite() {
  local run=(ctest --test-dir "$1" --output-on-failure -j "$(nproc)")
  if [ -z "${DISPLAY:-}" ]; then
    xvfb-run -a -s "-screen 0 1280x1024x24" "${run[@]}"
  else
    "${run[@]}"
  fi
}

# Light optimisation and line tables only: the sanitizer build is for finding faults.
build_sanitized() {
  cmake -S "$root" -B "$root/build-asan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1" \
    -DCORVANE_SANITIZE=ON >/dev/null
  # Below the tests in priority, so the compiler takes only the time they leave.
  nice -n 10 cmake --build "$root/build-asan"
}

mkdir -p "$root/build-asan"
asan_log="$root/build-asan/build-output.txt"
build_sanitized >"$asan_log" 2>&1 &
asan_build=$!

status=0
run_suite "$root/build" || status=1

if ! wait "$asan_build"; then
  cat "$asan_log"
  echo "the sanitizer build failed" >&2
  exit 1
fi
# Leaks are found with LeakSanitizer; the few that belong to the system's libraries
# (fontconfig's caches and the like) are suppressed by name in tests/support/lsan.supp.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=0"
export LSAN_OPTIONS="suppressions=$root/tests/support/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
run_suite "$root/build-asan" || status=1
exit $status
