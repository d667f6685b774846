#!/usr/bin/env bash
# Runs a command with a display: the current one if it works, otherwise a private virtual one.
set -euo pipefail
if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  exec "$@"
fi
command -v xvfb-run >/dev/null || { echo "no display and no xvfb-run: install xvfb" >&2; exit 1; }
# No reset when the last client leaves: a test that starts one program after another would
# otherwise race the server's reset, and a program connecting during it finds no display.
exec xvfb-run -a -s "-screen 0 1600x1200x24 -nolisten tcp -noreset" "$@"
