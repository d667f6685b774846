#!/usr/bin/env bash
# Runs a command as root in a fresh Debian 13 ("trixie") system: the cached base root (made by
# base.sh beside this script on first use) under a throw-away layer, so that every run starts from
# the same freshly bootstrapped system and leaves the base as it was.
#
#   scripts/debian13/run.sh [--no-src] [--share DIR] [--root DIR] [--] COMMAND [ARG...]
#
# /src holds a copy of this clone's files (the tracked files as they are in the work tree: no
# build folders, no node_modules) and is the working directory; --no-src leaves it out.
# --share DIR binds the host's DIR at /share, for files handed in and out. --root DIR runs in DIR
# itself, without a layer (base.sh uses it to finish the base).
#
# The root gets /proc, /sys, /dev with /dev/pts, and a fresh /dev/shm and /tmp. It runs in mount
# and process namespaces of its own: whatever the command leaves running ends with it, and the
# mounts are undone when it ends, also when this script is killed. Downloads are kept for the next
# run in the cache folder (apt's packages and npm's cache), so a later run fetches only what is new.
# Environment: QUORIN_DEBIAN13_CACHE, the cache folder (default /var/cache/quorin-debian13).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
cache="${QUORIN_DEBIAN13_CACHE:-/var/cache/quorin-debian13}"

# Inside the namespaces (pid 1 of its own process namespace): mount, run, unmount.
if [ "${1:-}" = "--inside" ]; then
  shift
  root="$1" share="$2" workdir="$3"
  shift 3
  mount -t proc proc "$root/proc"
  mount -t sysfs -o ro sysfs "$root/sys"
  mount --bind /dev "$root/dev"
  mount --bind /dev/pts "$root/dev/pts"
  mount -t tmpfs -o mode=1777,nosuid,nodev shm "$root/dev/shm"
  mount -t tmpfs -o mode=1777,nosuid,nodev tmp "$root/tmp"
  mkdir -p "$root/var/cache/apt/archives" "$root/root/.npm" "$cache/apt-archives" "$cache/npm"
  mount --bind "$cache/apt-archives" "$root/var/cache/apt/archives"
  mount --bind "$cache/npm" "$root/root/.npm"
  if [ -n "$share" ]; then
    mkdir -p "$root/share"
    mount --bind "$share" "$root/share"
  fi
  cp -L /etc/resolv.conf "$root/etc/resolv.conf"
  # npm takes its packages from the cache filled outside (see npm_cache below) and never asks
  # the registry, which this machine's network may not let a root reach.
  environment=(PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin HOME=/root
    LANG=C.UTF-8 TERM="${TERM:-dumb}" npm_config_offline=true)
  [ -n "${CI:-}" ] && environment+=(CI="$CI")
  status=0
  env -i "${environment[@]}" chroot "$root" /bin/sh -c 'cd "$1" && shift && exec "$@"' sh "$workdir" "$@" ||
    status=$?
  # Whatever is left (a display server, a browser) ends before the mounts go.
  kill -KILL -1 2>/dev/null || true
  # A process just killed may hold a mount a moment longer: those are detached now, gone with it.
  for m in share root/.npm var/cache/apt/archives tmp dev/shm dev/pts dev sys proc; do
    if mountpoint -q "$root/$m"; then umount "$root/$m" 2>/dev/null || umount -l "$root/$m"; fi
  done
  exit "$status"
fi

with_src=1 share="" given_root=""
while [ $# -gt 0 ]; do
  case "$1" in
    --no-src) with_src=0; shift ;;
    --share) share="$(cd "$2" && pwd)"; shift 2 ;;
    --root) given_root="$2"; shift 2 ;;
    --) shift; break ;;
    -*) echo "run.sh: unknown option $1" >&2; exit 2 ;;
    *) break ;;
  esac
done
[ $# -gt 0 ] || { echo "usage: $0 [--no-src] [--share DIR] [--root DIR] [--] COMMAND [ARG...]" >&2; exit 2; }
[ "$(id -u)" -eq 0 ] || { echo "run.sh: a root of its own needs root (try sudo)" >&2; exit 1; }

# Fills the npm cache that the root's npm reads with the packages of every lock file under $1, by
# an install of each lock file here, where the registry is reached. A lock file once done is
# remembered by its hash.
npm_cache() {
  local lock dir done_dir="$cache/npm-locks" hash
  command -v npm >/dev/null || { echo "run.sh: no npm here to fill the root's npm cache" >&2; return 0; }
  mkdir -p "$done_dir"
  while IFS= read -r -d '' lock; do
    hash="$(sha256sum "$lock" | cut -d' ' -f1)"
    [ -e "$done_dir/$hash" ] && continue
    dir="$(mktemp -d)"
    cp "$lock" "$(dirname "$lock")/package.json" "$dir/"
    (cd "$dir" && npm ci --cache "$cache/npm" --ignore-scripts --no-audit --no-fund >/dev/null) ||
      { rm -rf "$dir"; echo "run.sh: npm ci of $lock failed" >&2; return 1; }
    rm -rf "$dir"
    touch "$done_dir/$hash"
  done < <(find "$1" -name package-lock.json -not -path '*/node_modules/*' -print0)
}

run_dir=""
cleanup() {
  if [ -n "$run_dir" ]; then
    if mountpoint -q "$run_dir/root"; then umount "$run_dir/root" 2>/dev/null || umount -l "$run_dir/root"; fi
    rm -rf "$run_dir"
  fi
}
trap cleanup EXIT

if [ -n "$given_root" ]; then
  root="$given_root"
else
  base="$("$here/base.sh")"
  mkdir -p "$cache/runs"
  run_dir="$(mktemp -d "$cache/runs/run.XXXXXX")"
  mkdir "$run_dir/upper" "$run_dir/work" "$run_dir/root"
  mount -t overlay overlay -o "lowerdir=$base,upperdir=$run_dir/upper,workdir=$run_dir/work" "$run_dir/root"
  root="$run_dir/root"
fi

workdir=/
if [ "$with_src" = 1 ]; then
  repo="$(cd "$here/../.." && pwd)"
  mkdir -p "$root/src"
  # The tracked files as they are now; one deleted in the work tree is left out.
  (cd "$repo" && git ls-files -z | xargs -0 -r sh -c 'for f; do [ -e "$f" ] && printf "%s\0" "$f"; done' sh |
    tar --null -T - -cf -) | tar -xf - -C "$root/src"
  npm_cache "$root/src"
  workdir=/src
fi

# unshare passes no signal on and the namespace's first process takes none it does not handle:
# the namespace ends with unshare, killed (--kill-child), when this script is told to stop.
unshare --mount --pid --kill-child --propagation private \
  "$here/run.sh" --inside "$root" "$share" "$workdir" "$@" <&0 &
namespace=$!
trap 'kill -KILL "$namespace" 2>/dev/null; wait "$namespace"; exit 143' TERM
trap 'kill -KILL "$namespace" 2>/dev/null; wait "$namespace"; exit 130' INT
status=0
wait "$namespace" || status=$?
exit "$status"
