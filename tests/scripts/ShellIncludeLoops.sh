#!/usr/bin/env bash
# No desktop class reaches back to itself through the includes of the classes it
# includes: each file can be read knowing only what it includes.
set -euo pipefail
desktop=$(cd "$(dirname "$0")/../../desktop" && pwd)
cd "$desktop"

# Classes of the desktop layer, by their header's name.
classes=$(find . -name '*.h' -exec basename {} .h \; | sort -u)

# One "class included" pair per include of another desktop class.
edges=$(find . \( -name '*.h' -o -name '*.cpp' \) | sort | while read -r file; do
  class=$(basename "${file%.*}")
  sed -n 's/^#include "\([^"]*\)\.h".*/\1/p' "$file" | while read -r included; do
    included=$(basename "$included")
    if [ "$included" != "$class" ] && grep -qx "$included" <<<"$classes"; then
      echo "$class $included"
    fi
  done
done)

if ! loop=$(tsort <<<"$edges" 2>&1 >/dev/null); then
  echo "desktop classes include each other in a loop:"
  echo "$loop"
  exit 1
fi
[ -z "$loop" ] || { echo "$loop"; exit 1; }
echo "no include loops among $(wc -l <<<"$classes") desktop classes"
