#!/usr/bin/env bash
# The desktop folders are layers, each built as a library of its own: a folder may
# include its own headers and those of the folders below it, never one above.
set -euo pipefail
desktop=$(cd "$(dirname "$0")/../../desktop" && pwd)
cd "$desktop"

# Lowest first; formats stands beside the bottom layer.
layers=(common formats commands document reading catalogs libraries window)
rank() {
  local i
  for i in "${!layers[@]}"; do
    if [ "${layers[$i]}" = "$1" ]; then echo "$i"; return; fi
  done
  echo -1
}

failures=0
for folder in */; do
  folder=${folder%/}
  own=$(rank "$folder")
  [ "$own" -ge 0 ] || continue
  while IFS=: read -r file line included; do
    target=${included%%/*}
    above=$(rank "$target")
    if [ "$above" -gt "$own" ]; then
      echo "$file:$line includes $included, from the $target layer above $folder"
      failures=$((failures + 1))
    fi
  done < <(grep -Hn -o '^#include "[a-z]*/[^"]*"' "$folder"/*.h "$folder"/*.cpp 2>/dev/null |
           sed 's/#include "\(.*\)"/\1/')
done

# Every folder of sources is a known layer, so none escapes the check.
for folder in */; do
  folder=${folder%/}
  if ls "$folder"/*.cpp >/dev/null 2>&1 && [ "$(rank "$folder")" -lt 0 ] && [ "$folder" != thumbnailer ]; then
    echo "desktop/$folder is no known layer"
    failures=$((failures + 1))
  fi
done

[ "$failures" -eq 0 ] || { echo "$failures include(s) run up the desktop layers"; exit 1; }
echo "includes run only down the ${#layers[@]} desktop layers"
