#!/usr/bin/env bash
# The Debian 13 check, as CI runs it: on a system where WebKit2GTK 4.0 does not exist,
#  1. in a fresh Debian 13 root holding a copy of this clone, the README's `make test` does the
#     whole set-up, picks the toolkit 4.1 by itself and passes; `make package` then builds
#     Marbleway's package there;
#  2. in another fresh root, that package installs with `apt-get install ./file.deb` and its window
#     comes up under Xvfb (start-package.sh).
#
#   scripts/debian13/check.sh [MAKE_ARGUMENTS...]    e.g. JOBS=8, passed to make test
#
# Needs root, debootstrap and this machine's Debian package source (run.sh, base.sh). Leaves the
# package and the window's screenshot in $QUORIN_DEBIAN13_OUT when that is set.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
share="$(mktemp -d)"
trap 'rm -rf "$share"' EXIT
cp "$here/start-package.sh" "$share/"

step() { echo "debian13: $1 ($((SECONDS - started)) s)"; }
started=$SECONDS
"$here/base.sh" >/dev/null
step "the base root is ready"

"$here/run.sh" --share "$share" -- bash -c '
  set -euo pipefail
  make test "$@"
  grep -qx "QUORIN_WEBKIT:STRING=4.1" build/CMakeCache.txt ||
    { echo "debian13: make test did not pick the toolkit 4.1:"; grep "^QUORIN_WEBKIT:" build/CMakeCache.txt; exit 1; }
  ldd build/marbleway | grep -E "libwebkit2gtk|libgtk"
  make package "$@"
  dpkg-deb -f build/marbleway_*.deb Depends
  cp build/marbleway_*.deb /share/
' _ "$@"
step "make test passed with the toolkit 4.1, and the package is built"

"$here/run.sh" --no-src --share "$share" -- bash /share/start-package.sh /share
step "the package installed in a fresh root and its window came up"

if [ -n "${QUORIN_DEBIAN13_OUT:-}" ]; then
  mkdir -p "$QUORIN_DEBIAN13_OUT"
  cp "$share"/*.deb "$share/marbleway.png" "$QUORIN_DEBIAN13_OUT/"
fi
