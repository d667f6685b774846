#!/usr/bin/env bash
# Runs a command with a display: the current one if it works, otherwise a private virtual one;
# and with a session bus, as every desktop has (GTK 4 and the engine's accessibility warn on
# standard error without one): the current one, otherwise a private one.
set -euo pipefail
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] && command -v dbus-run-session >/dev/null; then
  # A runtime folder of its own too, as a login session has: the accessibility bus the session
  # starts puts its socket there, and runs side by side must not share one.
  runtime=$(mktemp -d)
  status=0
  # The private bus's daemon complains when it may not raise its file limit; nothing to act on.
  XDG_RUNTIME_DIR="$runtime" dbus-run-session -- "$0" "$@" \
    2> >(grep --line-buffered -v "Failed to set fd limit" >&2) || status=$?
  rm -rf "$runtime"
  exit "$status"
fi
if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  exec "$@"
fi
command -v xvfb-run >/dev/null || { echo "no display and no xvfb-run: install xvfb" >&2; exit 1; }
# No reset when the last client leaves: a test that starts one program after another would
# otherwise race the server's reset, and a program connecting during it finds no display.
exec xvfb-run -a -s "-screen 0 1600x1200x24 -nolisten tcp -noreset" "$@"
