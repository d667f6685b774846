#!/usr/bin/env bash
# Benchmarks of the framework against its raw baselines: bench/run.sh [repetitions, default 3].
#
# Each workload (W1-W5, bench/workloads/) runs in a fresh process of the raw baseline and of the
# framework application, one after the other and in alternating order, under one virtual display
# (W5, the shortest, three pairs per repetition; I1 leaves each window alone for a minute,
# BENCH_IDLE_SECONDS); then the bridge (B1 calls, B3 a 1 MiB payload)
# against the echo server.
# Prints, for a person and a script:
#   figure SIDE.NAME MEDIAN UNIT spread MIN..MAX n=COUNT
#   ratio NAME VALUE            (framework / raw: higher is better for rates, lower for times and memory)
# CPU figures are user + system time of the program and every process it started (the engine's),
# from the workload's mark to its report; memory is peak resident sets, summed over the processes.
# Environment: BENCH_BUILD (configured build folder, default build beside bench/), BENCH_REPS,
# BENCH_WORKLOADS (subset, e.g. "W1 W4"), BENCH_SKIP_BRIDGE=1, BENCH_OUT (raw results folder),
# BENCH_MECHANISM=1 (also runs W2 and W4 on the raw baseline with each evaluation waited for,
# "raw_wait", and with queued scripts joined into one waited evaluation, "raw_batch"; and W1 with
# each answer sent as the message's reply instead of a script, "raw_reply").
set -euo pipefail
export LC_ALL=C

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(dirname "$here")"
build="${BENCH_BUILD:-$root/build}"
reps="${1:-${BENCH_REPS:-3}}"
workloads="${BENCH_WORKLOADS:-W1 W2 W3 W4 W5 W6 I1}"
out="${BENCH_OUT:-$build/bench-results}"
bin="$build/bench"

# bench/run.sh --summary RESULTS prints the figures of an earlier run's results file again.
summary_only=""
if [[ "${1:-}" == "--summary" ]]; then
  summary_only="$2"
elif [[ "${1:-}" != "--inner" ]]; then
  rm -rf "$out" && mkdir -p "$out"
  if ! cmake --build "$build" --target raw_baseline bench_app bench_bridge_app ws_echo ws_bench \
      -j "$(nproc)" >"$out/build.log" 2>&1; then
    cat "$out/build.log" >&2
    exit 1
  fi
  # One display for every run, so that start-up times hold no display start-up. An X server resets
  # when its last client leaves, and a program connecting meanwhile finds no display: each run
  # here is the only client, so the server must not reset between them.
  exec xvfb-run -a -e "$out/xvfb.log" -s "-screen 0 1280x1024x24 -noreset" "${BASH_SOURCE[0]}" --inner "$reps"
fi
reps="$2"
results="${summary_only:-$out/results.txt}"
if [[ -z "$summary_only" ]]; then
  : >"$results"

# run SIDE WORKLOAD PROGRAM: one process, its result line appended as "SIDE WORKLOAD {json}".
run() {
  local side="$1" workload="$2" program="$3" line
  local mode=nowait
  case "$side" in raw_wait) mode=wait ;; raw_batch) mode=batch ;; raw_reply) mode=reply ;; esac
  line="$(RAW_EVAL_MODE="$mode" BENCH_T0="$EPOCHREALTIME" timeout 300 "$program" "$workload" 2>>"$out/$side.stderr" |
    grep -m1 '^result ' || true)"
  if [[ -z "$line" || "$line" == *'"error"'* ]]; then
    echo "bench: $side $workload failed: ${line:-no result}" >&2
    return 0
  fi
  echo "$side $workload ${line#result }" >>"$results"
}

# W5 lasts half a second and its start-up times spread the most (by a third between runs of the
# same program): it runs three pairs per repetition, so that its medians settle like the others'.
for ((rep = 1; rep <= reps; rep++)); do
  for workload in $workloads; do
    pairs=1
    [[ "$workload" == W5 ]] && pairs=3
    for ((pair = 0; pair < pairs; pair++)); do
      if (((rep + pair) % 2)); then
        run raw "$workload" "$bin/raw_baseline"; run framework "$workload" "$bin/bench_app"
      else
        run framework "$workload" "$bin/bench_app"; run raw "$workload" "$bin/raw_baseline"
      fi
    done
    if [[ "${BENCH_MECHANISM:-}" == 1 && "$workload" == W1 ]]; then
      run raw_reply "$workload" "$bin/raw_baseline"
    fi
    if [[ "${BENCH_MECHANISM:-}" == 1 && ( "$workload" == W2 || "$workload" == W4 ) ]]; then
      run raw_wait "$workload" "$bin/raw_baseline"; run raw_batch "$workload" "$bin/raw_baseline"
    fi
  done
done

if [[ "${BENCH_SKIP_BRIDGE:-}" != 1 ]]; then
  free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])' 2>/dev/null ||
    echo $((30000 + RANDOM % 20000)); }
  echo_port="$(free_port)"
  bridge_port="$(free_port)"
  "$bin/ws_echo" "$echo_port" >/dev/null &
  echo_pid=$!
  # The bridge at error level, as a prod build logs: the figure is the transport's, not the log's.
  QUORIN_BRIDGE_ADDRESS="127.0.0.1:$bridge_port" "$bin/bench_bridge_app" -loglevel error \
    >"$out/bridge.stdout" 2>&1 &
  bridge_pid=$!
  trap 'kill "$echo_pid" "$bridge_pid" 2>/dev/null || true' EXIT
  for _ in $(seq 50); do
    (exec 3<>"/dev/tcp/127.0.0.1/$bridge_port") 2>/dev/null && (exec 3<>"/dev/tcp/127.0.0.1/$echo_port") 2>/dev/null && break
    sleep 0.1
  done
  # bridge_run SIDE MODE PORT CLIENTS [PAYLOAD_BYTES]: B1 (calls), or B3 with a payload.
  bridge_run() {
    local side="$1" mode="$2" port="$3" clients="$4" payload="${5:-}" line name rounds
    name="B1c$clients"
    rounds="$((clients > 1 ? 200000 : 20000))"
    if [[ -n "$payload" ]]; then
      name="B3"
      rounds=50
    fi
    line="$(timeout 120 "$bin/ws_bench" "$mode" "$port" "$rounds" "$clients" $payload | grep -m1 '^result ' || true)"
    if [[ -z "$line" || "$line" == *'"error"'* ]]; then
      echo "bench: $side $name failed: ${line:-no result}" >&2
      return 0
    fi
    echo "$side $name ${line#result }" >>"$results"
  }
  for ((rep = 1; rep <= reps; rep++)); do
    for clients in 1 50; do
      bridge_run raw echo "$echo_port" "$clients"
      bridge_run framework bridge "$bridge_port" "$clients"
    done
    if ((rep % 2)); then
      bridge_run raw echo "$echo_port" 1 1048576; bridge_run framework bridge "$bridge_port" 1 1048576
    else
      bridge_run framework bridge "$bridge_port" 1 1048576; bridge_run raw echo "$echo_port" 1 1048576
    fi
  done
  kill -TERM "$bridge_pid" 2>/dev/null || true
  wait "$bridge_pid" 2>/dev/null || true
  kill "$echo_pid" 2>/dev/null || true
fi

fi

# field JSON KEY: a number from a flat JSON object.
field() { grep -o "\"$2\":[-0-9.eE+]*" <<<"$1" | head -1 | cut -d: -f2; }

# values SIDE WORKLOAD KEY SCALE: one number per repetition, times SCALE.
values() {
  { grep "^$1 $2 " "$results" || true; } | while read -r _ _ json; do
    local v
    v="$(field "$json" "$3")"
    [[ -n "$v" ]] && awk -v v="$v" -v s="$4" 'BEGIN { printf "%.6g\n", v * s }'
  done
}

# median of numbers on standard input, and "MIN..MAX n=COUNT".
median() { sort -g | awk '{ v[NR] = $1 } END { if (NR) printf "%.6g", (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
spread() { sort -g | awk '{ v[NR] = $1 } END { if (NR) printf "spread %.6g..%.6g n=%d", v[1], v[NR], NR }'; }

declare -A medians
# figure NAME WORKLOAD KEY UNIT SCALE: prints both sides' figures and keeps their medians.
figure() {
  local name="$1" workload="$2" key="$3" unit="$4" scale="$5" side list
  for side in raw framework raw_wait raw_batch raw_reply; do
    list="$(values "$side" "$workload" "$key" "$scale")"
    [[ -z "$list" ]] && continue
    medians["$side.$name"]="$(median <<<"$list")"
    echo "figure $side.$name ${medians[$side.$name]} $unit $(spread <<<"$list")"
  done
}
ratio() {
  local f="${medians[framework.$1]:-}" r="${medians[raw.$1]:-}"
  [[ -n "$f" && -n "$r" ]] && awk -v f="$f" -v r="$r" -v n="$1" 'BEGIN { if (r != 0) printf "ratio %s %.3g\n", n, f / r }'
  return 0
}

# most runs of one side of a workload: W5's apart, since it runs three per repetition
count_runs() { awk -v w5="$1" '($2 == "W5") == w5 { n[$1 " " $2]++ } END { for (k in n) if (n[k] > m) m = n[k]; print m + 0 }' "$results"; }
reps="$(count_runs 0)"
w5_runs="$(count_runs 1)"
runs="$reps repetitions"
((w5_runs > 0)) && runs+=" (W5: $w5_runs runs)"
echo "# $(date -u +%Y-%m-%dT%H:%MZ) $(uname -m) $(nproc) CPUs, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), $runs"
figure W1.rate W1 rate calls/s 1
figure W1.cpu_per_call W1 cpu_us_per_op us 1
figure W1.switches W1 switches switches 1
figure W1.p50 W1 rt_p50_us us 1
figure W1.p99 W1 rt_p99_us us 1
figure W2.rate W2 rate calls/s 1
figure W2.post W2 post_seconds s 1
figure W2.cpu_per_call W2 cpu_us_per_op us 1
figure W3.rate W3 rate MiB/s 1
figure W3.cpu_per_round W3 cpu_us_per_op us 1
figure W4.rate W4 rate events/s 1
figure W4.cpu_per_event W4 cpu_us_per_op us 1
figure W5.ready W5 ready_ms ms 1
figure W5.first_call W5 first_call_ms ms 1
figure W5.rss_ui W5 rss_ui_kib MiB 0.0009765625
figure W5.rss_web W5 rss_web_kib MiB 0.0009765625
figure W5.rss_net W5 rss_net_kib MiB 0.0009765625
figure W5.rss_sum W5 rss_sum_kib MiB 0.0009765625
figure W5.cpu W5 cpu_total_ms ms 1
figure W6.seconds W6 seconds s 1
figure W6.rss_ui W6 rss_ui_kib MiB 0.0009765625
figure W6.rss_web W6 rss_web_kib MiB 0.0009765625
figure I1.cpu I1 cpu_ms ms 1
figure I1.switches I1 switches switches 1
figure B1.sequential B1c1 rate round-trips/s 1
figure B1.clients50 B1c50 rate round-trips/s 1
figure B3.payload B3 mib_s MiB/s 1
for name in W1.rate W1.cpu_per_call W1.p50 W1.p99 W2.rate W2.cpu_per_call W3.rate W3.cpu_per_round \
            W4.rate W4.cpu_per_event W5.ready W5.first_call W5.rss_ui W5.rss_web W5.rss_sum W5.cpu \
            I1.cpu I1.switches W6.seconds W6.rss_ui B1.sequential B1.clients50 B3.payload; do
  ratio "$name"
done
# W6's peak beyond start-up's (W5), in copies of its 16 MiB text held at once.
for side in raw framework; do
  f="${medians[$side.W6.rss_ui]:-}" r="${medians[$side.W5.rss_ui]:-}"
  [[ -n "$f" && -n "$r" ]] && awk -v f="$f" -v r="$r" -v s="$side" 'BEGIN { printf "figure %s.W6.ui_copies %.3g copies of the text\n", s, (f - r) / 16 }'
done
for part in ui web; do
  f="${medians[framework.W5.rss_$part]:-}" r="${medians[raw.W5.rss_$part]:-}"
  [[ -n "$f" && -n "$r" ]] && awk -v f="$f" -v r="$r" -v p="$part" 'BEGIN { printf "figure delta.W5.rss_%s %.3g MiB\n", p, f - r }'
done
echo "# raw results: $results"
