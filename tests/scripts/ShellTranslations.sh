#!/usr/bin/env bash
# Every translation builds without a warning, and lrelease's summary tells how many of
# its messages are done. Texts added to the sources since the last lupdate are counted,
# not failed on: the update_translations target brings them in for translating.
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
tools=$(qtpaths6 --query QT_HOST_LIBEXECS 2>/dev/null || echo /usr/lib/qt6/libexec)
find_tool() {
  local candidate
  for candidate in "$tools/$1" "/usr/lib/qt6/bin/$1" "$(command -v "$1" || true)"; do
    [ -n "$candidate" ] && [ -x "$candidate" ] && { echo "$candidate"; return; }
  done
  echo "$1 not found: scripts/setup.sh installs Qt's linguist tools" >&2
  exit 1
}
lrelease=$(find_tool lrelease)
lupdate=$(find_tool lupdate)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mapfile -t sources < <(cd "$source_dir" && find desktop \( -name '*.cpp' -o -name '*.h' -o -name '*.ui' \) | sort)
status=0
for ts in "$source_dir"/translations/*.ts; do
  name=$(basename "$ts" .ts)
  "$lrelease" "$ts" -qm "$work/$name.qm" >"$work/release.log" 2>&1 || { cat "$work/release.log"; exit 1; }
  if grep -qiE 'warning|error' "$work/release.log"; then
    echo "$name: lrelease complained:"; cat "$work/release.log"; status=1
  fi
  echo "$name: $(grep -E 'Generated' "$work/release.log" | sed 's/^ *//')"

  cp "$ts" "$work/current.ts"
  (cd "$source_dir" && "$lupdate" -no-obsolete -locations none -I desktop -I library "${sources[@]}" \
     -ts "$work/current.ts") >"$work/update.log" 2>&1 || { cat "$work/update.log"; exit 1; }
  echo "$name against the sources: $(grep -E 'Found' "$work/update.log" | sed 's/^ *//')"
done
exit $status
