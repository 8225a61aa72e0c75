#!/usr/bin/env bash
# Starts the built program with a mix of arguments and checks, through the recent list
# it stores, which of them it opened and under which path.
set -euo pipefail
# A build without the desktop program (the sanitizer build) has nothing to check here.
if grep -q '^TESSARINE_BUILD_DESKTOP:BOOL=OFF$' "$1/CMakeCache.txt" 2>/dev/null; then
  echo "desktop program not built: skipped"
  exit 0
fi
build=$(cd "$1" && pwd)
program=$build/desktop/tessarine
[ -x "$program" ] || { echo "no program at $program"; exit 1; }

work=$(mktemp -d)
pid=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share \
       XDG_CACHE_HOME=$work/home/.cache XDG_RUNTIME_DIR=$work/runtime QT_QPA_PLATFORM=offscreen
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR" "$work/comics/folder.cbz"
chmod 700 "$XDG_RUNTIME_DIR"
# Keep the start-up version check on a closed loopback port.
mkdir -p "$XDG_CONFIG_HOME/Velloran"
printf '[VersionCheck]\nHost=127.0.0.1\nPort=9\n' >"$XDG_CONFIG_HOME/Velloran/Tessarine.conf"

convert -size 30x45 xc:'#808080' "$work/page.png"
(cd "$work" && zip -q -0 comics/first.cbz page.png && zip -q -0 comics/second.cbz page.png)

# A relative path, a folder, a missing file, the same comic again, then a second comic.
cd "$work/comics"
"$program" first.cbz folder.cbz missing.cbz "$work/comics/first.cbz" second.cbz >"$work/program.log" 2>&1 &
pid=$!

settings=$XDG_CONFIG_HOME/Velloran/Tessarine.conf
expected="RecentComics=$work/comics/second.cbz, $work/comics/first.cbz"
for attempt in $(seq 1 40); do
  if grep -qxF "$expected" "$settings" 2>/dev/null; then
    echo "command line OK"
    exit 0
  fi
  kill -0 "$pid" 2>/dev/null || { echo "the program ended early"; cat "$work/program.log"; exit 1; }
  sleep 0.25
done
echo "recent list not as expected:"
grep RecentComics "$settings" 2>/dev/null || echo "(none stored)"
cat "$work/program.log"
exit 1
