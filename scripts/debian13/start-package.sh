#!/usr/bin/env bash
# Run inside a fresh Debian 13 root (check.sh): installs Marbleway's package the way a user does,
# `apt-get install ./marbleway_<version>_<arch>.deb`, which brings its dependencies, then starts the
# installed program under a virtual display and waits until its window shows the page. The
# screenshot is left beside the package.
#
#   start-package.sh FOLDER   (the folder holding the one .deb)
set -euo pipefail
cd "$1"
debs=(marbleway_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "start-package: expected one package in $1" >&2; exit 1; }

export DEBIAN_FRONTEND=noninteractive
apt-get update -q >/dev/null
apt-get install -y -q "./${debs[0]}" >install.log 2>&1 || { tail -n 30 install.log >&2; exit 1; }
# The display and the tools that look at it.
apt-get install -y -q --no-install-recommends xvfb xauth xdotool imagemagick >>install.log 2>&1 ||
  { tail -n 30 install.log >&2; exit 1; }
command -v marbleway >/dev/null || { echo "start-package: the package put no marbleway on the PATH" >&2; exit 1; }

xvfb-run -a -s "-screen 0 1280x900x24 -nolisten tcp" bash -c '
  set -u
  marbleway >marbleway.log 2>&1 & pid=$!
  # Polls until $2 succeeds, for at most $1 tenths of a second; fails when the program ends meanwhile.
  eventually() {
    local tenths="$1"; shift
    for _ in $(seq 1 "$tenths"); do
      kill -0 "$pid" 2>/dev/null || { echo "start-package: marbleway ended:"; cat marbleway.log; return 1; }
      "$@" && return 0
      sleep 0.1
    done
    return 1
  }
  window() { window=$(xdotool search --onlyvisible --pid "$pid" --name "^Marbleway$" 2>/dev/null | head -n 1); [ -n "$window" ]; }
  # The page with its logo shows thousands of colours; its text alone a few hundred.
  page() { import -window "$window" marbleway.png 2>/dev/null && [ "$(convert marbleway.png -format %k info:)" -gt 1000 ]; }
  eventually 300 window || { echo "start-package: no Marbleway window within 30 s"; exit 1; }
  eventually 300 page || { echo "start-package: the window showed no page within 30 s"; exit 1; }
  echo "start-package: the installed Marbleway shows its page ($(xdotool getwindowgeometry "$window" | tail -n 1 | xargs))"
  kill -TERM "$pid"
  wait "$pid" || { echo "start-package: after SIGTERM marbleway ended with status $?"; exit 1; }
'
