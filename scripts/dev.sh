#!/usr/bin/env bash
# Front-end development of Marbleway against the real C++ backend (make dev): the bridge build and
# the Vite dev server of frontend/, through the framework's dev launcher (quorin_dev.mjs with its
# quorinBridge() plugin), which any application can use the same way. Open the printed page
# address in a browser; rebuilding marbleway-bridge (make build, in another terminal) restarts the
# backend under the open page; Ctrl-C stops both.
# QUORIN_BRIDGE_ADDRESS (e.g. "127.0.0.1:34200") moves the backend; the page reaches it through
# the dev server either way.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-build}"
case "$build" in /*) ;; *) build="$PWD/$build" ;; esac
bridge_exe="$build/marbleway-bridge"
if [ ! -x "$bridge_exe" ]; then
  echo "dev: $bridge_exe not found (build it first: make build)" >&2
  exit 1
fi
exec node "$root/quorin/assets/quorin_dev.mjs" --backend "$bridge_exe" --root "$root/frontend"
