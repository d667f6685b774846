#!/usr/bin/env bash
# Checks C++ against .clang-format and .clang-tidy.
#
#   scripts/style-check.sh [--format-only] [--build DIR] [FILE...]
#
# With files, those files whole. Without (in a git checkout), the lines a change touches: what
# differs from the merge base with main (STYLE_BASE names another base; on main itself, the last
# commit's change), so that code written before the style files is held to them only where it is
# changed. clang-tidy needs the compile commands of a configured build (DIR, default build/) and
# looks at the .cpp files that build compiles. Exits 1 with the findings, 0 when there are none; 77 when
# clang-format is missing or, without files, outside a git checkout.
set -euo pipefail
cd "$(dirname "$0")/.."

format_only=0
build=build
files=()
while [ $# -gt 0 ]; do
  case "$1" in
    --format-only) format_only=1 ;;
    --build) build="$2"; shift ;;
    *) files+=("$1") ;;
  esac
  shift
done

command -v clang-format >/dev/null || { echo "style-check: clang-format is not installed"; exit 77; }

base=""
if [ ${#files[@]} -eq 0 ]; then
  # A copy of the tree without its history has no change to tell.
  git rev-parse --is-inside-work-tree >/dev/null 2>&1 || { echo "style-check: not a git checkout"; exit 77; }
  if [ -n "${STYLE_BASE:-}" ]; then
    base="$STYLE_BASE"
  else
    # The branch, not the folder of that name.
    for main in refs/heads/main refs/remotes/origin/main; do
      if git rev-parse -q --verify "$main" >/dev/null; then
        base="$(git merge-base HEAD "$main")"
        break
      fi
    done
  fi
  if [ -z "$base" ] || [ "$base" = "$(git rev-parse HEAD)" ]; then
    base="$(git rev-parse -q --verify HEAD~1 || true)"
  fi
  [ -n "$base" ] || { echo "style-check: no change to check"; exit 0; }
fi

failed=0

# Formatting.
if [ ${#files[@]} -gt 0 ]; then
  if ! clang-format --dry-run --Werror "${files[@]}"; then failed=1; fi
else
  # The starter's template is C++ with placeholders (@NAME@) that the formatter would split.
  out="$(git clang-format --binary "$(command -v clang-format)" --diff --extensions h,cpp "$base" \
    -- . ':!quorin/starter/template' 2>&1 || true)"
  case "$out" in
    "" | *"no modified files to format"* | *"did not modify any files"*) ;;
    *)
      echo "style-check: formatting differs from .clang-format on changed lines (fix: git clang-format $base):"
      echo "$out"
      failed=1
      ;;
  esac
fi

# Static checks.
if [ "$format_only" -eq 0 ]; then
  command -v clang-tidy >/dev/null || { echo "style-check: clang-tidy is not installed" >&2; exit 1; }
  [ -f "$build/compile_commands.json" ] || { echo "style-check: no $build/compile_commands.json: configure a build first" >&2; exit 1; }
  version="$(clang-tidy --version | grep -o 'version [0-9]*' | grep -o '[0-9]*')"
  db="$build"
  extra=()
  if [ "$version" -lt 17 ]; then
    # Older clang knows C++23 as c++2b, and cannot read the standard library's <expected>: the
    # fuzz build's stand-in takes its place.
    db="$build/style-tidy"
    mkdir -p "$db"
    sed 's/-std=c++23/-std=c++2b/g; s/-std=gnu++23/-std=gnu++2b/g' "$build/compile_commands.json" >"$db/compile_commands.json"
    extra=(-extra-arg-before=-I"$PWD/fuzz/compat")
  fi
  # The .cpp files the build compiles.
  mapfile -t compiled < <(grep -o '"file": "[^"]*\.cpp"' "$db/compile_commands.json" | sed 's/"file": "//; s/"$//' |
    sed "s|^$PWD/||" | grep -v '^/' | sort -u)
  if [ ${#files[@]} -gt 0 ]; then
    mapfile -t targets < <(printf '%s\n' "${files[@]}" | grep -Fx -f <(printf '%s\n' "${compiled[@]}") || true)
    if [ ${#targets[@]} -gt 0 ]; then
      out="$(clang-tidy -p "$db" --quiet "${extra[@]/-extra-arg-before/--extra-arg-before}" "${targets[@]}" 2>/dev/null || true)"
    else
      out=""
    fi
  else
    mapfile -t changed < <(git diff --name-only "$base" -- '*.cpp' | grep -Fx -f <(printf '%s\n' "${compiled[@]}") || true)
    out=""
    if [ ${#changed[@]} -gt 0 ]; then
      diff_tool="$(ls /usr/lib/llvm-"$version"/share/clang/clang-tidy-diff.py 2>/dev/null || true)"
      [ -n "$diff_tool" ] || { echo "style-check: no clang-tidy-diff.py for clang-tidy $version" >&2; exit 1; }
      out="$(git diff -U0 "$base" -- "${changed[@]}" |
        python3 "$diff_tool" -p1 -quiet -path "$db" -clang-tidy-binary "$(command -v clang-tidy)" \
          -j "$(nproc)" "${extra[@]}" 2>/dev/null || true)"
    fi
  fi
  if grep -qE 'warning:|error:' <<<"$out"; then
    echo "style-check: clang-tidy findings on the checked lines:"
    grep -E 'warning:|error:' <<<"$out"
    failed=1
  fi
fi

[ "$failed" -eq 0 ] && echo "style-check: clean"
exit "$failed"
