#!/usr/bin/env bash
# Front-end development of Marbleway against the real C++ backend (make dev): the bridge build and
# the Vite dev server of frontend/, through the framework's dev launcher (quorin_dev.mjs with its
# quorinBridge() plugin), which any application can use the same way. Open the printed page
# address in a browser; rebuilding marbleway-bridge (make build, in another terminal) restarts the
# backend under the open page; Ctrl-C stops both.
# QUORIN_BRIDGE_ADDRESS (e.g. "127.0.0.1:34200") moves the backend; the page reaches it through
# the dev server either way.
# With "window" as the second argument (make dev DEV=window), the page is shown in Marbleway's own
# debug window instead (marbleway-debug with QUORIN_DEV_URL), which starts again after a rebuild.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-build}"
mode="${2:-browser}"
case "$build" in /*) ;; *) build="$PWD/$build" ;; esac
case "$mode" in
  browser) exe="$build/marbleway-bridge" flag=--backend ;;
  window) exe="$build/marbleway-debug" flag=--window ;;
  *) echo "dev: the mode is browser or window, not '$mode'" >&2; exit 2 ;;
esac
if [ ! -x "$exe" ]; then
  echo "dev: $exe not found (build it first: make build)" >&2
  exit 1
fi
exec node "$root/quorin/assets/quorin_dev.mjs" "$flag" "$exe" --root "$root/frontend"
