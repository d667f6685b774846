#!/usr/bin/env bash
# Installs what building and testing quorin needs, and only what is missing: Debian packages
# (through sudo when not root) under the names this system offers, and the front-end's npm
# packages.
#
#   QUORIN_WEBKIT=4.0|4.1|6.0 scripts/setup.sh
#
# QUORIN_WEBKIT names the web engine's toolkit to install. Without it, a toolkit already installed
# will do, else the first one the system offers: WebKit2GTK 4.0 where it exists (Debian 12,
# Ubuntu 22.04), else 4.1 (Debian 13, Ubuntu 24.04), the order in which the build picks one.
set -euo pipefail
cd "$(dirname "$0")/.."

# Each need is a list of alternatives separated by "|", each alternative one or more packages:
# a need is met when every package of one alternative is installed, and is installed as the first
# alternative whose packages the system offers.
case "${QUORIN_WEBKIT:-}" in
  4.0) toolkit="libgtk-3-dev libwebkit2gtk-4.0-dev" ;;
  4.1) toolkit="libgtk-3-dev libwebkit2gtk-4.1-dev" ;;
  6.0) toolkit="libgtk-4-dev libwebkitgtk-6.0-dev" ;;
  "") toolkit="libgtk-3-dev libwebkit2gtk-4.0-dev|libgtk-3-dev libwebkit2gtk-4.1-dev|libgtk-4-dev libwebkitgtk-6.0-dev" ;;
  *) echo "setup: QUORIN_WEBKIT is '$QUORIN_WEBKIT'; it takes 4.0, 4.1 or 6.0" >&2; exit 2 ;;
esac
needs=(
  g++ cmake ninja-build pkg-config make
  "$toolkit" nlohmann-json3-dev libsimdjson-dev libicu-dev libboost-dev
  googletest libgtest-dev
  xvfb xauth x11-utils xdotool imagemagick fonts-roboto-fontface dbus at-spi2-core
  # WebKitWebDriver: one program for every toolkit, in a package of its own since Debian 13.
  "webkitgtk-webdriver|webkit2gtk-driver"
  dpkg-dev desktop-file-utils file
  # The dropped-files test's drag source is a GTK 3 program on every toolkit.
  libgtk-3-dev
  nodejs "chromium|chromium-browser" python3
  clang
)
# npm comes with some Node.js packages and in a package of its own with Debian's.
command -v npm >/dev/null || needs+=(npm)

installed() {
  local p
  for p; do
    [ "$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null)" = "install ok installed" ] || return 1
  done
}
offered() {
  local p
  for p; do
    # Read whole: grep -q would stop reading early, and pipefail take the writer's broken pipe.
    [[ "$(apt-cache policy "$p" 2>/dev/null)" =~ Candidate:\ [^\(] ]] || return 1
  done
}
met() {
  local alternative
  IFS='|' read -ra alternatives <<<"$1"
  for alternative in "${alternatives[@]}"; do
    # shellcheck disable=SC2086 # an alternative is a list of package names
    installed $alternative && return 0
  done
  return 1
}
# The packages that meet a need on this system; fails when it offers no alternative.
choose() {
  local alternative
  IFS='|' read -ra alternatives <<<"$1"
  for alternative in "${alternatives[@]}"; do
    # shellcheck disable=SC2086
    if offered $alternative; then
      echo "$alternative"
      return 0
    fi
  done
  echo "setup: this system offers none of: ${1//|/, or }" >&2
  return 1
}
# The fuzz build's compiler runtime belongs to the clang version at hand: the installed one, or
# the one the clang package would bring.
clang_runtime() {
  local depends major
  if installed clang; then
    depends="$(dpkg-query -W -f='${Depends}' clang)"
  else
    depends="$(apt-cache show --no-all-versions clang 2>/dev/null | sed -n 's/^Depends: //p')"
  fi
  major="$(grep -o 'clang-[0-9]\+' <<<"$depends" | head -n 1 | cut -d- -f2)"
  [ -n "$major" ] || { echo "setup: cannot tell which clang the clang package brings" >&2; return 1; }
  # Before LLVM 15 some systems kept the runtime in libclang-common-N-dev.
  echo "libclang-rt-$major-dev|libclang-common-$major-dev"
}

installed clang && needs+=("$(clang_runtime)")
missing=()
for need in "${needs[@]}"; do
  met "$need" || missing+=("$need")
done

if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -q
  installed clang || missing+=("$(clang_runtime)")
  packages=()
  for need in "${missing[@]}"; do
    # shellcheck disable=SC2207 # the chosen alternative is a list of package names
    packages+=($(choose "$need"))
  done
  echo "setup: installing ${packages[*]}"
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${packages[@]}"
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
