#!/usr/bin/env bash
# Two launches in one sandbox: the second hands its comic to the running window and
# ends; the first opens it. Checked through the recent list the first one stores.
set -euo pipefail
source "$(dirname "$0")/ProgramSandbox.bash"
make_program_sandbox "$1"
stop_program_on_exit
export QT_QPA_PLATFORM=offscreen

convert -size 30x45 xc:'#808080' "$work/page.png"
mkdir -p "$work/comics"
(cd "$work" && zip -q -0 comics/first.cbz page.png && zip -q -0 "comics/second one.cbz" page.png)
settings=$XDG_CONFIG_HOME/Velloran/Tessarine.conf

"$program" "$work/comics/first.cbz" >"$work/first.log" 2>&1 &
pid=$!
# The first window is up once it has stored its first comic.
for attempt in $(seq 1 40); do
  grep -q "^RecentComics=" "$settings" 2>/dev/null && break
  kill -0 "$pid" 2>/dev/null || { echo "the first launch ended early"; cat "$work/first.log"; exit 1; }
  sleep 0.25
done

# A relative path: the second launch resolves it before handing it over.
cd "$work/comics"
timeout 20 "$program" "second one.cbz" >"$work/second.log" 2>&1 || {
  echo "the second launch did not end by itself"; cat "$work/second.log"; exit 1; }

expected="RecentComics=$work/comics/second one.cbz, $work/comics/first.cbz"
for attempt in $(seq 1 40); do
  if grep -qxF "$expected" "$settings" 2>/dev/null; then
    kill -0 "$pid" 2>/dev/null || { echo "the first window went away"; exit 1; }
    echo "one window OK"
    exit 0
  fi
  sleep 0.25
done
echo "the running window did not open the handed-over comic:"
grep RecentComics "$settings" 2>/dev/null || echo "(none stored)"
cat "$work/first.log" "$work/second.log"
exit 1
