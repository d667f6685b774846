#!/usr/bin/env bash
# Fuzzes every target for a while: fuzz/run.sh [seconds per target, default 60].
# Builds the targets with clang and libFuzzer (ASan + UBSan) in their own tree, then runs them side
# by side from the committed seed corpus and the regression cases. New interesting inputs go to
# the build tree, not into the repository; a crash leaves its input under <build>/artifacts/ and
# makes the script fail. Environment: FUZZ_BUILD (build folder, default build-fuzz beside fuzz/),
# FUZZ_TARGETS (space-separated subset), FUZZ_JOBS (targets run at once, default all).
set -euo pipefail

seconds="${1:-${FUZZ_SECONDS:-60}}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(dirname "$here")"
build="${FUZZ_BUILD:-$root/build-fuzz}"
targets="${FUZZ_TARGETS:-ipc_message binding_call flags colour style_text admission bridge_frames json_read request_path}"
jobs="${FUZZ_JOBS:-0}"

generator=()
if command -v ninja >/dev/null; then generator=(-G Ninja); fi
if [[ ! -f "$build/CMakeCache.txt" ]]; then
  cmake -S "$here" -B "$build" "${generator[@]}" -DCMAKE_CXX_COMPILER=clang++ >/dev/null
fi
if ! cmake --build "$build" -j "$(nproc)" >"$build/build.log" 2>&1; then
  cat "$build/build.log" >&2
  exit 1
fi

run_one() {
  local target="$1"
  local work="$build/work/$target" artifacts="$build/artifacts/$target"
  mkdir -p "$work" "$artifacts"
  local corpora=("$work" "$here/corpus/$target")
  [[ -d "$here/regressions/$target" ]] && corpora+=("$here/regressions/$target")
  if "$build/${target}_fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -max_len=65536 -print_final_stats=1 -artifact_prefix="$artifacts/" "${corpora[@]}" \
      >"$build/$target.log" 2>&1; then
    echo "fuzz $target ok $(grep -o 'stat::number_of_executed_units: *[0-9]*' "$build/$target.log" | grep -o '[0-9]*$') runs"
  else
    echo "fuzz $target FAILED, log $build/$target.log, inputs:" $(ls "$artifacts")
    return 1
  fi
}

status=0
pids=()
for target in $targets; do
  if [[ "$jobs" == 1 ]]; then
    run_one "$target" || status=1
  else
    run_one "$target" &
    pids+=($!)
  fi
done
for pid in "${pids[@]}"; do wait "$pid" || status=1; done
exit "$status"
