#!/usr/bin/env bash
# Makes the Debian 13 ("trixie") base root once and keeps it for later runs; prints its path.
#
#   scripts/debian13/base.sh [--refresh]
#
# The base is a minimal system (debootstrap's minbase, plus make and ca-certificates: what a
# user needs before the README's commands) from the same Debian package source as this
# machine's apt, with apt's package lists read. It is made again when that source changes, or with
# --refresh. run.sh never changes it: each run writes into a layer of its own.
# Environment: QUORIN_DEBIAN13_CACHE, the cache folder (default /var/cache/quorin-debian13).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
cache="${QUORIN_DEBIAN13_CACHE:-/var/cache/quorin-debian13}"
suite=trixie
refresh=0
[ "${1:-}" = "--refresh" ] && refresh=1

[ "$(id -u)" -eq 0 ] || { echo "base.sh: debootstrap needs root (try sudo)" >&2; exit 1; }
command -v debootstrap >/dev/null || { echo "base.sh: install debootstrap" >&2; exit 1; }
mkdir -p "$cache"
exec 9>"$cache/base.lock"
flock 9  # one maker at a time; the others then find the base made

sources="$("$here/apt_source.py")"
main_uri="${sources%%$'\n'*}" security_uri="${sources#*$'\n'}"
stamp="$suite $main_uri $security_uri"
base="$cache/base"
if [ "$refresh" = 0 ] && [ -d "$base" ] && [ "$(cat "$cache/base.stamp" 2>/dev/null)" = "$stamp" ]; then
  echo "$base"
  exit 0
fi

new="$cache/base.new"
rm -rf "$new"
echo "base.sh: debootstrap $suite from $main_uri into $new" >&2
started=$SECONDS
debootstrap --variant=minbase --include=make,ca-certificates "$suite" "$new" "$main_uri" \
  >"$cache/debootstrap.log" 2>&1 || {
  tail -n 30 "$cache/debootstrap.log" >&2
  exit 1
}

rm -f "$new/etc/apt/sources.list"
cat >"$new/etc/apt/sources.list.d/debian.sources" <<EOF
Types: deb
URIs: $main_uri
Suites: $suite $suite-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb
URIs: $security_uri
Suites: $suite-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
# What this machine's apt needs to reach the source (a proxy, or leave to read a snapshot whose
# lists are past their date) holds for the root too.
apt-config dump | grep -E '^Acquire::(Check-Valid-Until|Check-Date|https?::Proxy|ftp::Proxy) ' \
  >"$new/etc/apt/apt.conf.d/50source" || true
# Keep downloaded packages (the run's cache folder), and start no services in a root.
echo 'Binary::apt::APT::Keep-Downloaded-Packages "true";' >"$new/etc/apt/apt.conf.d/51keep"
printf '#!/bin/sh\nexit 101\n' >"$new/usr/sbin/policy-rc.d"
chmod 755 "$new/usr/sbin/policy-rc.d"

"$here/run.sh" --root "$new" --no-src -- apt-get update -q >&2
rm -rf "$base"
mv "$new" "$base"
echo "$stamp" >"$cache/base.stamp"
echo "base.sh: made the base in $((SECONDS - started)) s" >&2
echo "$base"
