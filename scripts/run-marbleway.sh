#!/usr/bin/env bash
# Starts Marbleway. Without a display it runs under a virtual one, saves a screenshot into the
# build folder so that you can see it working, and then closes it.
set -euo pipefail
build="${1:-build}"
exe="$build/marbleway"
if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  exec "$exe"
fi
echo "No display found: running Marbleway under a virtual display (Xvfb)."
shot="$build/marbleway.png"
xvfb-run -a -s "-screen 0 1280x900x24 -nolisten tcp" bash -c '
  "$1" & pid=$!
  for _ in $(seq 1 100); do
    xdotool search --name "^Marbleway$" >/dev/null 2>&1 && break
    sleep 0.1
  done
  sleep 3  # let the page draw
  import -window root "$2"
  kill -TERM "$pid"
  wait "$pid"
' _ "$exe" "$shot"
echo "Marbleway ran and closed; its window is in $shot."
