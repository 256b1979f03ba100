#!/usr/bin/env bash
# Fails when clang-format (Debian 12's version 14, pinned: another version formats differently) would change
# a C++ file of the tree, and names the files.
#   check_format.sh [SOURCE_ROOT]
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/../.." && pwd)}
cd "$root"
formatter=$(command -v clang-format-14 || true)
if [[ -z "$formatter" ]]; then
  echo "clang-format-14 is missing (Debian package clang-format)" >&2
  exit 1
fi
unformatted=()
while IFS= read -r -d '' file; do
  if ! "$formatter" --style=file --dry-run --Werror "$file" >/dev/null 2>&1; then
    unformatted+=("$file")
  fi
done < <(find src tests bench tools fuzz -type f \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z)
if [[ ${#unformatted[@]} -gt 0 ]]; then
  printf 'not formatted (run: %s -i FILE):\n' "$formatter"
  printf '  %s\n' "${unformatted[@]}"
  exit 1
fi
