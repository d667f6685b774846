#!/usr/bin/env bash
# Front-end development against the real C++ backend: the bridge build serves the backend on a
# WebSocket, the Vite dev server serves the front-end with the bridge client loaded (and hot
# reload). Open the printed address in a browser; Ctrl-C stops both.
# QUORIN_BRIDGE_ADDRESS (e.g. "127.0.0.1:34200") moves the bridge, and the page follows it.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-build}"
case "$build" in /*) ;; *) build="$PWD/$build" ;; esac
bridge_exe="$build/marbleway-bridge"
if [ ! -x "$bridge_exe" ]; then
  echo "dev: $bridge_exe not found (build it first: make build)" >&2
  exit 1
fi

listen="${QUORIN_BRIDGE_ADDRESS:-localhost:34115}"
host="${listen%:*}"
case "$host" in "" | 0.0.0.0 | "[::]") host=localhost ;; esac

bridge=""
vite=""
# shellcheck disable=SC2317  # run by the traps
stop() {
  trap - EXIT INT TERM HUP
  # The bridge shuts down in order on SIGINT, as on Ctrl-C.
  if [ -n "$vite" ]; then kill -TERM "$vite" 2>/dev/null || true; fi
  if [ -n "$bridge" ]; then kill -INT "$bridge" 2>/dev/null || true; fi
  wait || true
}
trap stop EXIT
trap 'exit 130' INT
trap 'exit 143' TERM HUP

"$bridge_exe" &
bridge=$!
echo "Backend: ws://$host:${listen##*:}/bridge (pid $bridge)"
echo "Front-end: http://localhost:8080 (open it in a browser)"
# Started directly (the package's dev script is plain vite) so that it is one process to stop;
# the terminal stays its input, for Vite's keyboard shortcuts.
(cd "$root/frontend" && exec node node_modules/vite/bin/vite.js) <&0 &
vite=$!

# Whichever ends first ends both: a bridge that could not listen leaves no page that never loads.
# A Ctrl-C reaches both as well; only an ending of their own is reported.
status=0
wait -n -p ended "$bridge" "$vite" || status=$?
if [ "${ended:-}" = "$bridge" ]; then
  bridge=""
  [ "$status" -eq 0 ] || echo "dev: the bridge stopped (status $status)" >&2
elif [ "${ended:-}" = "$vite" ]; then
  vite=""
  case "$status" in 0 | 130 | 143) ;; *) echo "dev: the dev server stopped (status $status)" >&2 ;; esac
fi
exit "$status"
