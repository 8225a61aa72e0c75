#!/usr/bin/env bash
# Starts the built program with a mix of arguments and checks, through the recent list
# it stores, which of them it opened and under which path.
set -euo pipefail
source "$(dirname "$0")/ProgramSandbox.bash"
make_program_sandbox "$1"
stop_program_on_exit
export QT_QPA_PLATFORM=offscreen
mkdir -p "$work/comics/folder.cbz"

convert -size 30x45 xc:'#808080' "$work/page.png"
(cd "$work" && zip -q -0 comics/first.cbz page.png && zip -q -0 comics/second.cbz page.png)
# A name in Latin-1, which is not UTF-8.
latin=$'caf\xe9.cbz'
cp "$work/comics/first.cbz" "$work/comics/$latin"

# A relative path, a folder, a missing file, the same comic again, a second comic, then
# the one whose name is not UTF-8 (stored in the recent list as its bytes, escaped).
cd "$work/comics"
"$program" first.cbz folder.cbz missing.cbz "$work/comics/first.cbz" second.cbz "$latin" >"$work/program.log" 2>&1 &
pid=$!

settings=$XDG_CONFIG_HOME/Velloran/Tessarine.conf
expected="RecentComics=file://$work/comics/caf%E9.cbz, $work/comics/second.cbz, $work/comics/first.cbz"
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
