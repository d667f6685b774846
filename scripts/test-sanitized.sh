#!/usr/bin/env bash
# Builds everything with sanitizers and runs the unit and GUI tests there.
#   scripts/test-sanitized.sh address   AddressSanitizer + UndefinedBehaviorSanitizer
#   scripts/test-sanitized.sh thread    ThreadSanitizer
# The page-only browser tests (label "browser") do not involve our C++ and are left to `make test`.
# QUORIN_WEBKIT=4.0|4.1|6.0 picks the window's toolkit, built in a folder of its own
# (build-asan-4.1); without it the first one installed, as in `make test`.
set -euo pipefail
cd "$(dirname "$0")/.."
kind="$1"
here="$PWD/scripts/sanitizers"
case "$kind" in
  address) build=build-asan; sanitize="address,undefined" ;;
  thread) build=build-tsan; sanitize="thread" ;;
  *) echo "usage: $0 address|thread" >&2; exit 2 ;;
esac
toolkit=()
if [ -n "${QUORIN_WEBKIT:-}" ]; then
  build="$build-$QUORIN_WEBKIT"
  toolkit=(-DQUORIN_WEBKIT="$QUORIN_WEBKIT")
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUORIN_SANITIZE="$sanitize" "${toolkit[@]}" >/dev/null
cmake --build "$build" -j "$(nproc)"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$here/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="suppressions=$here/ubsan.supp:halt_on_error=1:print_stacktrace=1"
export TSAN_OPTIONS="suppressions=$here/tsan.supp:halt_on_error=1:second_deadlock_stack=1"
cd "$build"
# payload_window's megabyte texts make the engine's garbage collector run in our process; its
# collector stops the main thread with a signal, which ThreadSanitizer holds back, so now and then
# both wait for ever (the main thread in the engine's heap access, the collector in its thread
# suspension). It runs in the plain and AddressSanitizer suites.
skip=()
[ "$kind" = thread ] && skip=(-E '^payload_window$')
ctest --output-on-failure -LE browser "${skip[@]}" -j "$(( $(nproc) / 2 + 1 ))"
