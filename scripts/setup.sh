#!/usr/bin/env bash
# Installs what building and testing quorin needs, and only what is missing:
# Debian packages (through sudo when not root) and the front-end's npm packages.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  g++ cmake ninja-build pkg-config make
  libgtk-3-dev libwebkit2gtk-4.0-dev nlohmann-json3-dev libsimdjson-dev libicu-dev libboost-dev
  googletest libgtest-dev
  xvfb xauth x11-utils xdotool imagemagick fonts-roboto-fontface webkit2gtk-driver
  dpkg-dev desktop-file-utils
  nodejs chromium python3
  clang libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# npm packages, from the committed lock files.
for dir in frontend quorin/assets/test tests/webdriver; do
  if [ -f "$dir/package-lock.json" ]; then
    stamp="$dir/node_modules/.package-lock.json"
    if [ ! -f "$stamp" ] || [ "$dir/package-lock.json" -nt "$stamp" ]; then
      echo "setup: npm ci in $dir"
      (cd "$dir" && npm ci --no-audit --no-fund)
    fi
  fi
done
