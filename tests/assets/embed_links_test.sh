#!/usr/bin/env bash
# The embedding script takes what the folder on disk would serve: a link to a file inside the
# folder is embedded, a link out of it is left out.
#   embed_links_test.sh <cmake> <embed script>
set -euo pipefail
cmake="$1" script="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir "$work/site"
echo '<html></html>' >"$work/site/index.html"
echo inside >"$work/site/in.txt"
echo secret >"$work/outside.txt"
ln -s in.txt "$work/site/alias.txt"
ln -s ../outside.txt "$work/site/leak.txt"
"$cmake" -DFOLDER="$work/site" -DOUTPUT="$work/out.cpp" -DDEPFILE="$work/out.d" -DLABEL=t -P "$script" >/dev/null
embedded="$(grep -o '{"[^"]*"' "$work/out.cpp" | tr -d '{"' | tr '\n' ' ')"
if [ "$embedded" != "alias.txt in.txt index.html " ]; then
  echo "FAIL: embedded: $embedded" >&2
  exit 1
fi
echo "PASS: $embedded"
