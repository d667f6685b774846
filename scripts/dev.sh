#!/usr/bin/env bash
# Front-end development against the real C++ backend: the bridge build serves the backend on a
# WebSocket, the Vite dev server serves the front-end with the bridge client loaded (and hot
# reload). Open the printed address in a browser; Ctrl-C stops both.
set -euo pipefail
build="${1:-build}"
"$build/marbleway-bridge" &
bridge=$!
trap 'kill -INT $bridge 2>/dev/null; wait $bridge 2>/dev/null' EXIT
echo "Backend: ws://localhost:34115/bridge (pid $bridge)"
echo "Front-end: http://localhost:8080 (open it in a browser)"
cd frontend
npm run dev
